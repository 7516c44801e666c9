// The video BIOS's fonts, as its font service hands them out: INT 10h
// AX=1130h with BH naming the font returns ES:BP at the font's glyphs and CX
// with the bytes a glyph of the font now on screen. A BIOS without the service
// leaves ES:BP as it found it, which is 0:0 here.
#pragma once
#include <stdint.h>

namespace BiosFont {

// BH for the fonts the programs read.
constexpr uint8_t Lower8x8 = 0x03;  // 8x8, codes 0..127
constexpr uint8_t Upper8x8 = 0x04;  // 8x8, codes 128..255
constexpr uint8_t Text8x16 = 0x06;  // 8x16, all 256 codes (VGA)

// Where a font's glyphs stand.
struct Pointer {
    uint16_t Offset, Segment;
};

// The pointer to the font; screenGlyphBytes, when given, gets the bytes a
// glyph of the font now on screen (CX).
inline Pointer Find(uint8_t which, uint16_t* screenGlyphBytes = nullptr) {
    uint32_t segment, offset, bytes;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%es\n\t"
        "xorl %%ebp, %%ebp\n\t"
        "movw %%bp, %%es\n\t"
        "int $0x10\n\t"
        "movw %%es, %%ax\n\t"
        "movl %%ebp, %%ebx\n\t"
        "popw %%es\n\t"
        "popl %%ebp"
        : "=a"(segment), "=b"(offset), "=c"(bytes)
        : "a"(0x1130), "b"(static_cast<uint32_t>(which) << 8)
        : "edx", "cc", "memory");
    if (screenGlyphBytes != nullptr) *screenGlyphBytes = static_cast<uint16_t>(bytes);
    return {static_cast<uint16_t>(offset), static_cast<uint16_t>(segment)};
}

// Whether the BIOS gave a pointer at all.
inline bool Found(const Pointer& font) { return font.Segment != 0 || font.Offset != 0; }

}  // namespace BiosFont
