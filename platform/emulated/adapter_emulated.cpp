// The display adapter of the emulated PC: the emulated VGA, shown on the
// target's display while the 256-colour mode is set, or run in memory under a
// script.
//
// Bus time: every port write the graphics interface makes costs the
// adapter's PortWriteDots: four for a colour-table entry (the index to 3C8h,
// then red, green and blue to 3C9h; the DAC takes the entry with the blue),
// three for a palette register through the BIOS (index and value to the
// attribute controller at 3C0h, then 20h to turn the picture back on; the
// register takes the value with the second). Video memory is memory, not a
// port: pixels and Bar's spans cost no bus time, so the scene drawn while the
// screen is blanked is complete long before the next frame begins.
#include "platform/emulated/emulated.h"
#include "platform/emulated/pace.h"
#include "platform/emulated/target.h"
#include "program/library/adapter.h"

namespace Emulated {

Vga& TheVga() {
    static Vga vga;
    return vga;
}

}  // namespace Emulated

namespace Adapter {

using Emulated::TheVga;

namespace {
uint8_t GraphBuffer[4096];
bool GraphBufferTaken = false;

// The bus time of count port writes.
void PortWrites(int count) {
    Emulated::Vga& vga = TheVga();
    vga.Elapse(uint64_t{vga.PortWriteDots} * static_cast<uint64_t>(count));
}
}  // namespace

int16_t DetectHardware() {
    if (Emulated::Scripted()) return Emulated::CurrentScript().DetectionCode;
    return Emulated::Target::Present() ? 9 : -2;
}

uint8_t CurrentMode() { return TheVga().Mode; }

void SetMode(uint8_t mode) {
    Emulated::Vga& vga = TheVga();
    vga.SetMode(mode);
    if (!Emulated::Scripted()) {
        if (mode == Mode320x200x256) {
            Emulated::Target::Open();
        } else {
            Emulated::Target::Close();
        }
    }
    // The display took wall time to open; the adapter's time starts level.
    Emulated::Pace::Restart(vga);
}

void WritePixel(int16_t x, int16_t y, uint8_t colour) {
    Emulated::Vga& vga = TheVga();
    vga.Scan();  // lines the beam has passed keep the pixels they showed
    vga.VideoMemory[y * Emulated::Vga::Width + x] = colour;
}

void FillSpan(int16_t x1, int16_t x2, int16_t y, uint8_t colour) {
    Emulated::Vga& vga = TheVga();
    vga.Scan();
    uint8_t* row = vga.VideoMemory + y * Emulated::Vga::Width;
    for (int16_t x = x1; x <= x2; ++x) row[x] = colour;
}

void SetPaletteRegister(uint8_t index, uint8_t value) {
    Emulated::Vga& vga = TheVga();
    PortWrites(2);
    vga.WritePaletteRegister(index, value);
    PortWrites(1);
    Emulated::Pace::Keep(vga);
}

void SetColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
    if (Emulated::Scripted() && Emulated::CurrentScript().OnColourEntry != nullptr)
        Emulated::CurrentScript().OnColourEntry(index, red, green, blue);
    Emulated::Vga& vga = TheVga();
    PortWrites(4);
    vga.WriteColourEntry(index, red, green, blue);
    Emulated::Pace::Keep(vga);
}

void CopyGlyph(uint8_t code, uint8_t rows[8]) {
    for (int i = 0; i < 8; ++i) rows[i] = Emulated::Font8x8[code][i];
}

uint8_t* ClaimBuffer(uint16_t size) {
    if (GraphBufferTaken || size > sizeof GraphBuffer) return nullptr;
    if (Emulated::Scripted() && Emulated::CurrentScript().MemoryShort) return nullptr;
    GraphBufferTaken = true;
    return GraphBuffer;
}

void ReleaseBuffer(uint8_t* buffer, uint16_t) {
    if (buffer == GraphBuffer) GraphBufferTaken = false;
}

}  // namespace Adapter
