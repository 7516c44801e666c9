// The emulated PC's 80x25 text screen as the VGA shows it: 720 x 400 dots,
// each cell 9 dots wide and 16 lines high, in the VGA BIOS's 8x16 font. The
// web page draws the run's last text screen with it, the libretro core its
// start screen.
#pragma once
#include <stdint.h>

#include "platform/emulated/vga.h"

namespace Emulated {

constexpr int TextScreenWidth = Vga::TextColumns * 9;
constexpr int TextScreenHeight = Vga::TextRows * 16;

// Draws the 80x25 text cells (as Vga::TextCells holds them; not the cursor) as colour indices 0..15, row after
// row: a set glyph bit in the cell's foreground colour (the attribute's low
// four bits), the rest in its background (bits 4-6; bit 7 blinks the
// character, which shows here in its visible phase). The ninth dot of a
// cell is background, except for the line-drawing characters C0h-DFh, which
// repeat their eighth.
void RenderTextScreen(const uint16_t* cells, uint8_t* out);

// The 16 colours of the text mode, 0xFFRRGGBB.
const uint32_t* TextColours();

}  // namespace Emulated
