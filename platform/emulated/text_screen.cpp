#include "platform/emulated/text_screen.h"

namespace Emulated {

namespace {

// The VGA BIOS's 8x16 glyphs (INT 10h AX=1130h BH=06h), code page 437 order,
// top row first, bit 7 the leftmost dot.
const uint8_t Font8x16[256][16] = {
#include "font8x16.inc"
};

}  // namespace

void RenderTextScreen(const uint16_t* cells, uint8_t* out) {
    for (int row = 0; row < Vga::TextRows; ++row) {
        for (int column = 0; column < Vga::TextColumns; ++column) {
            const uint16_t cell = cells[row * Vga::TextColumns + column];
            const uint8_t code = static_cast<uint8_t>(cell), attribute = static_cast<uint8_t>(cell >> 8);
            const uint8_t foreground = attribute & 15, background = attribute >> 4 & 7;
            const bool lineDrawing = code >= 0xC0 && code <= 0xDF;
            for (int line = 0; line < 16; ++line) {
                const uint8_t bits = Font8x16[code][line];
                uint8_t* dot = out + (row * 16 + line) * TextScreenWidth + column * 9;
                for (int x = 0; x < 8; ++x) dot[x] = (bits >> (7 - x) & 1) ? foreground : background;
                dot[8] = (lineDrawing && (bits & 1)) ? foreground : background;
            }
        }
    }
}

const uint32_t* TextColours() {
    static uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        const Rgb6& c = DefaultColourTable[i];
        colours[i] = 0xFF000000u | uint32_t{Expand6(c.Red)} << 16 | uint32_t{Expand6(c.Green)} << 8 | Expand6(c.Blue);
    }
    return colours;
}

}  // namespace Emulated
