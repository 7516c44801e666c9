// Shared fixtures: the emulated machine put back to its state at power-on,
// graphics started the way the program starts them, colour-table writes
// recorded, and a file that catches what a run writes to its console.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/emulated/emulated.h"

namespace Rig {

// The script stands in for the devices; the graphics interface and the
// adapter are back in text mode with nothing installed, the keyboard buffer
// is empty, the generator at 0, no break pending, no colour writes recorded.
// Unless the script says otherwise, colour writes are recorded.
void ResetMachine(Emulated::Script script = {});

// The program's own start-up steps on the scripted VGA: afterwards graphics
// are active in the 256-colour mode.
void StartVgaGraphics();

struct ColourWrite {
    int16_t Index, Red, Green, Blue;
    bool operator==(const ColourWrite&) const = default;
};
// Every colour-table write since ResetMachine, with the values as passed.
const std::vector<ColourWrite>& Writes();
void RecordWrite(int16_t index, int16_t red, int16_t green, int16_t blue);

// An unlinked temporary file; a forked child writes to Fd and the parent
// reads what it wrote.
class CaptureFile {
public:
    CaptureFile();
    ~CaptureFile();
    int Fd() const { return fd_; }
    std::string Contents() const;

private:
    int fd_;
};

// Row row (0 top) of the VGA BIOS's 8x8 glyph for code, bit 7 the leftmost
// pixel, read from the BIOS's table as the repository keeps it
// (platform/emulated/bios-font-8x8.bin), not from the table the adapter
// draws with.
uint8_t BiosGlyphRow(uint8_t code, int row);

// What a pixel shows: the colour-table entry after the palette registers.
inline uint8_t ShownEntry(int x, int y) {
    const Emulated::Vga& vga = Emulated::TheVga();
    return vga.ShownEntry(vga.VideoMemory[y * Emulated::Vga::Width + x]);
}
inline uint8_t Pixel(int x, int y) { return Emulated::TheVga().VideoMemory[y * Emulated::Vga::Width + x]; }

}  // namespace Rig
