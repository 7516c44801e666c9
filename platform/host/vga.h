// The emulated VGA adapter: the state of the real card that the program can
// see, one copy of each piece. The graphics interface reaches it through the
// host's adapter (adapter_host.cpp); the presenter and the capture tool only
// read it.
#pragma once
#include <stdint.h>

namespace Host {

struct Rgb6 {
    uint8_t Red, Green, Blue;  // 6-bit components, 0..63
};

struct Vga {
    static constexpr int Width = 320;
    static constexpr int Height = 200;
    static constexpr int VideoMemorySize = 65536;  // the segment at A000h

    uint8_t Mode = 0x03;                   // the BIOS mode in force
    uint8_t VideoMemory[VideoMemorySize];  // mode 13h: one byte a pixel, row after row
    uint8_t PaletteRegisters[16];          // attribute controller registers 0..15 (6 bits)
    Rgb6 ColourTable[256];                 // the DAC's colour table

    Vga();

    // A BIOS mode set. Mode 13h clears video memory, loads the palette
    // registers with 0..15 and the colour table with the default table;
    // a text mode clears video memory.
    void SetMode(uint8_t mode);

    void WritePaletteRegister(uint8_t index, uint8_t value);
    // The DAC keeps the low 8 bits of the index and 6 bits of each component.
    void WriteColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue);

    // The colour-table entry pixel value p shows: each 4-bit half replaced by
    // the low 4 bits of the palette register it selects.
    uint8_t ShownEntry(uint8_t pixel) const {
        return static_cast<uint8_t>((PaletteRegisters[pixel >> 4] & 15) << 4 |
                                    (PaletteRegisters[pixel & 15] & 15));
    }

    // The 320 pixels of one row as they show now, 0xFFRRGGBB each.
    void RenderRow(int row, uint32_t* out) const;
    // The whole 320x200 screen as it shows now.
    void RenderScreen(uint32_t* out) const;
};

// The colour table the mode set loads: the 16 EGA colours, 16 greys, nine
// rings of 24 hues and 8 blacks.
extern const Rgb6 (&DefaultColourTable)[256];

// A 6-bit component as 8 bits.
constexpr uint8_t Expand6(uint8_t c) { return static_cast<uint8_t>((c * 255 + 31) / 63); }

// The PC's 8x8 character set, code page 437 order, top row first.
extern const uint8_t Font8x8[256][8];

}  // namespace Host
