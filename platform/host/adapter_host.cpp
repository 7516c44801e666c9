// The display adapter on the desktop: the emulated VGA, shown in the window
// while the 256-colour mode is set, or run in memory under a script.
#include "platform/adapter.h"
#include "platform/host/host.h"
#include "platform/host/window.h"

namespace Host {

// Built on the first call, so even code running during static initialisation gets a constructed
// adapter, and later calls share it.
Vga& TheVga() {
    static Vga vga;
    return vga;
}

}  // namespace Host

namespace Adapter {

using Host::TheVga;

namespace {
uint8_t GraphBuffer[4096];
bool GraphBufferTaken = false;

void Refresh() {
    if (!Host::Scripted()) Host::Window::Service(TheVga());
}
}  // namespace

int16_t DetectHardware() {
    if (Host::Scripted()) return Host::CurrentScript().DetectionCode;
    return Host::Window::DisplayPresent() ? 9 : -2;
}

uint8_t CurrentMode() { return TheVga().Mode; }

// The adapter takes the mode before the window opens, so Refresh already serves it in the new
// mode.
void SetMode(uint8_t mode) {
    TheVga().SetMode(mode);
    if (Host::Scripted()) return;
    if (mode == Mode320x200x256) {
        Host::Window::Open();
        Refresh();
    } else {
        Host::Window::Close();
    }
}

// Neither clips nor refreshes: the caller keeps x and y on the screen, and the window picks the
// pixel up at a later service.
void WritePixel(int16_t x, int16_t y, uint8_t colour) {
    TheVga().VideoMemory[y * Host::Vga::Width + x] = colour;
}

// Both ends are filled: x1 = 3, x2 = 5 writes three pixels, and x1 above x2 writes none.
void FillSpan(int16_t x1, int16_t x2, int16_t y, uint8_t colour) {
    uint8_t* row = TheVga().VideoMemory + y * Host::Vga::Width;
    for (int16_t x = x1; x <= x2; ++x) row[x] = colour;
}

void SetPaletteRegister(uint8_t index, uint8_t value) {
    TheVga().WritePaletteRegister(index, value);
    Refresh();
}

void SetColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
    // The script's hook gets the components as passed, before the adapter takes them.
    if (Host::Scripted() && Host::CurrentScript().OnColourEntry != nullptr)
        Host::CurrentScript().OnColourEntry(index, red, green, blue);
    TheVga().WriteColourEntry(index, red, green, blue);
    Refresh();
}

void CopyGlyph(uint8_t code, uint8_t rows[8]) {
    for (int i = 0; i < 8; ++i) rows[i] = Host::Font8x8[code][i];
}

// One buffer exists, so a second claim gets null until ReleaseBuffer.
uint8_t* ClaimBuffer(uint16_t size) {
    if (GraphBufferTaken || size > sizeof GraphBuffer) return nullptr;
    if (Host::Scripted() && Host::CurrentScript().MemoryShort) return nullptr;
    GraphBufferTaken = true;
    return GraphBuffer;
}

// Any other pointer, null included, leaves the claim standing.
void ReleaseBuffer(uint8_t* buffer, uint16_t) {
    if (buffer == GraphBuffer) GraphBufferTaken = false;
}

}  // namespace Adapter
