// The display adapter on the PC itself: the video BIOS (INT 10h) for the
// hardware test, mode sets, palette registers and the 8x8 font; the colour
// table through its ports; video memory at A000h.
#include "program/library/adapter.h"

#include "platform/dos/bios_font.h"
#include "platform/dos/com.h"
#include "platform/dos/realmode.h"

using namespace RealMode;

namespace {

// Display combination codes from INT 10h AX=1A00h.
constexpr uint8_t CombinationVgaMono = 0x07;
constexpr uint8_t CombinationVgaColour = 0x08;
constexpr uint8_t CombinationMcgaDigital = 0x0A;
constexpr uint8_t CombinationMcgaMono = 0x0B;
constexpr uint8_t CombinationMcgaAnalogue = 0x0C;
constexpr uint8_t CombinationEgaColour = 0x04;
constexpr uint8_t CombinationEgaMono = 0x05;
constexpr uint8_t CombinationCga = 0x02;

constexpr uint16_t DacWriteIndex = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
constexpr uint16_t MonoStatus = 0x3BA;

constexpr uint8_t MonoTextMode = 0x07;

// Hercules cards toggle bit 7 of the mono status port with the vertical
// retrace; a plain monochrome adapter leaves it standing.
bool HerculesPresent() {
    const uint8_t first = InByte(MonoStatus) & 0x80;
    for (uint16_t tries = 0; tries < 0x8000; ++tries)
        if ((InByte(MonoStatus) & 0x80) != first) return true;
    return false;
}

int16_t FromEgaInformation() {
    // AH=12h BL=10h: BH 0 for a colour display, 1 for a monochrome one; BL
    // coming back as 10h means the BIOS has no EGA services.
    uint32_t bx = 0x0010;
    asm volatile("int $0x10" : "+b"(bx) : "a"(0x1200) : "ecx", "edx", "cc");
    if (static_cast<uint8_t>(bx) == 0x10) return -1;
    return static_cast<uint8_t>(bx >> 8) != 0 ? 5 : 3;
}

// The BIOS's 8x8 glyphs: one pointer for codes 0..127, one for 128..255.
BiosFont::Pointer Glyphs[2];
bool GlyphsFetched = false;

void FetchGlyphs() {
    Glyphs[0] = BiosFont::Find(BiosFont::Lower8x8);
    Glyphs[1] = BiosFont::Find(BiosFont::Upper8x8);
    // A BIOS without the font service leaves ES:BP at 0:0: every PC keeps the
    // lower half at F000:FA6E and points INT 1Fh at the upper half.
    if (!BiosFont::Found(Glyphs[0])) Glyphs[0] = {0xFA6E, 0xF000};
    if (!BiosFont::Found(Glyphs[1])) Glyphs[1] = {PeekWord(0, 0x1F * 4), PeekWord(0, 0x1F * 4 + 2)};
    GlyphsFetched = true;
}

uint16_t BufferTop = 0;

}  // namespace

namespace Adapter {

int16_t DetectHardware() {
    uint32_t ax = 0x1A00, bx = 0;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "cc");
    if (static_cast<uint8_t>(ax) == 0x1A) {
        switch (static_cast<uint8_t>(bx)) {
            case CombinationVgaColour:
            case CombinationVgaMono: return 9;
            case CombinationMcgaDigital:
            case CombinationMcgaMono:
            case CombinationMcgaAnalogue: return 2;
            case CombinationEgaColour: return 3;
            case CombinationEgaMono: return 5;
            case CombinationCga: return 1;
            default: break;
        }
    }
    const int16_t ega = FromEgaInformation();
    if (ega >= 0) return ega;
    if (CurrentMode() == MonoTextMode) return HerculesPresent() ? 7 : -2;
    return 1;
}

uint8_t CurrentMode() {
    uint32_t ax = 0x0F00;
    asm volatile("int $0x10" : "+a"(ax) : : "ebx", "ecx", "edx", "cc");
    return static_cast<uint8_t>(ax) & 0x7F;
}

void SetMode(uint8_t mode) {
    uint32_t ax = mode;
    asm volatile("int $0x10" : "+a"(ax) : : "ebx", "ecx", "edx", "cc", "memory");
}

void WritePixel(int16_t x, int16_t y, uint8_t colour) {
    PokeByte(VideoMemory, static_cast<uint16_t>(y * ScreenWidth + x), colour);
}

void FillSpan(int16_t x1, int16_t x2, int16_t y, uint8_t colour) {
    FillBytes(VideoMemory, static_cast<uint16_t>(y * ScreenWidth + x1), colour, static_cast<uint16_t>(x2 - x1 + 1));
}

void SetPaletteRegister(uint8_t index, uint8_t value) {
    uint32_t ax = 0x1000;
    asm volatile("int $0x10" : "+a"(ax) : "b"(static_cast<uint32_t>(value) << 8 | index) : "ecx", "edx", "cc");
}

void SetColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
    // The index port takes the low byte; the data port keeps 6 bits of each
    // component (masked here too, for DACs switched to 8 bits).
    OutByte(DacWriteIndex, static_cast<uint8_t>(index));
    OutByte(DacData, static_cast<uint8_t>(red & 63));
    OutByte(DacData, static_cast<uint8_t>(green & 63));
    OutByte(DacData, static_cast<uint8_t>(blue & 63));
}

void CopyGlyph(uint8_t code, uint8_t rows[8]) {
    if (!GlyphsFetched) FetchGlyphs();
    const BiosFont::Pointer& half = Glyphs[code >> 7];
    CopyIn(half.Segment, static_cast<uint16_t>(half.Offset + (code & 0x7F) * 8), rows, 8);
}

// The buffer comes from the program's buffer memory between its data and
// its stack (com.ld), handed out and given back from the top end down.
uint8_t* ClaimBuffer(uint16_t size) {
    if (BufferTop == 0) BufferTop = Com::BufferStart();
    if (static_cast<uint32_t>(BufferTop) + size > Com::BufferEnd()) return nullptr;
    uint8_t* buffer = reinterpret_cast<uint8_t*>(static_cast<uint32_t>(BufferTop));
    BufferTop = static_cast<uint16_t>(BufferTop + size);
    return buffer;
}

void ReleaseBuffer(uint8_t* buffer, uint16_t size) {
    const uint32_t start = reinterpret_cast<uint32_t>(buffer);
    if (buffer != nullptr && start + size == BufferTop) BufferTop = static_cast<uint16_t>(start);
}

}  // namespace Adapter
