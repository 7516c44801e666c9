// The display adapter as the graphics interface sees it: every call is a
// hardware operation; result codes, clipping, fill patterns and text layout
// belong to the graphics interface above. One implementation per machine:
// platform/dos/adapter_dos.cpp (the real VGA: the BIOS, the colour table's
// ports, video memory at A000h) and platform/emulated/adapter_emulated.cpp
// (the emulated VGA of the desktop, the screensaver, the web page and the
// libretro core).
#pragma once
#include <stdint.h>

namespace Adapter {

// BIOS mode numbers the program uses.
constexpr uint8_t TextMode80x25 = 0x03;
constexpr uint8_t Mode320x200x256 = 0x13;

constexpr int16_t ScreenWidth = 320;
constexpr int16_t ScreenHeight = 200;

// The hardware test: 9 for a VGA, 2 for an MCGA, 3 to 5 for the EGA class
// (3 an EGA with a colour display, 5 one with a monochrome display; 4, the
// class's third code, is not reported), 1 CGA, 7 Hercules, -2 when no
// graphics hardware answers. Never changes the display.
int16_t DetectHardware();

// The BIOS mode in force.
uint8_t CurrentMode();

// Sets a BIOS mode. Mode 13h clears video memory, loads the palette
// registers with 0..15 and the colour table with the adapter's default
// 256-colour table; a text mode clears the text screen.
void SetMode(uint8_t mode);

// Video memory of the 256-colour mode; x and y are on the screen.
void WritePixel(int16_t x, int16_t y, uint8_t colour);
// Pixels x1..x2 of row y, both included, x1 <= x2, all on the screen.
void FillSpan(int16_t x1, int16_t x2, int16_t y, uint8_t colour);

// One of the 16 palette registers; index is 0..15.
void SetPaletteRegister(uint8_t index, uint8_t value);

// One colour-table entry, with the values as the caller passed them: the
// adapter keeps index mod 256 and each component mod 64, as the index and
// data ports of the colour table keep only their low bits. No retrace wait.
void SetColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue);

// Copies the 8 rows of the 8x8 glyph for code into rows (top row first, bit
// 7 the leftmost pixel).
void CopyGlyph(uint8_t code, uint8_t rows[8]);

// The 4096-byte work buffer the graphics interface claims while graphics are
// active: null when memory is short. Released by ReleaseBuffer.
uint8_t* ClaimBuffer(uint16_t size);
void ReleaseBuffer(uint8_t* buffer, uint16_t size);

}  // namespace Adapter
