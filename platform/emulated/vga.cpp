#include "platform/emulated/vga.h"

#include <string.h>

namespace Emulated {

namespace {

constexpr Rgb6 Hex(uint32_t rrggbb) {
    return {static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8 & 0xFF),
            static_cast<uint8_t>(rrggbb & 0xFF)};
}

struct DefaultTable {
    Rgb6 entries[256];
    constexpr DefaultTable() : entries{} {
        constexpr uint32_t Ega[16] = {0x000000, 0x00002A, 0x002A00, 0x002A2A, 0x2A0000, 0x2A002A, 0x2A1500, 0x2A2A2A,
                                      0x151515, 0x15153F, 0x153F15, 0x153F3F, 0x3F1515, 0x3F153F, 0x3F3F15, 0x3F3F3F};
        constexpr uint8_t Greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                       0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
        constexpr uint8_t Levels[9][5] = {
            {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
            {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
            {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10}};
        for (int i = 0; i < 16; ++i) entries[i] = Hex(Ega[i]);
        for (int i = 0; i < 16; ++i) entries[16 + i] = {Greys[i], Greys[i], Greys[i]};
        // Each ring walks the hue circle from blue: red up, blue down, green
        // up, red down, blue up, green down, one level a step.
        for (int ring = 0; ring < 9; ++ring) {
            const uint8_t* L = Levels[ring];
            for (int step = 0; step < 24; ++step) {
                const int k = step % 4;
                Rgb6 c{};
                switch (step / 4) {
                    case 0: c = {L[k], L[0], L[4]}; break;
                    case 1: c = {L[4], L[0], L[4 - k]}; break;
                    case 2: c = {L[4], L[k], L[0]}; break;
                    case 3: c = {L[4 - k], L[4], L[0]}; break;
                    case 4: c = {L[0], L[4], L[k]}; break;
                    default: c = {L[0], L[4 - k], L[4]}; break;
                }
                entries[32 + ring * 24 + step] = c;
            }
        }
        // 248..255 stay black.
    }
};

constexpr DefaultTable Defaults;

}  // namespace

const Rgb6 (&DefaultColourTable)[256] = Defaults.entries;

Vga::Vga() {
    memset(VideoMemory, 0, sizeof VideoMemory);
    for (uint8_t i = 0; i < 16; ++i) PaletteRegisters[i] = i;
    memcpy(ColourTable, DefaultColourTable, sizeof ColourTable);
    for (uint16_t& cell : TextCells) cell = BlankCell;
    memset(Frames, 0, sizeof Frames);
    ShowAll();
}

namespace {
uint32_t Argb(const Rgb6& c) {
    return 0xFF000000u | uint32_t{Expand6(c.Red)} << 16 | uint32_t{Expand6(c.Green)} << 8 | Expand6(c.Blue);
}
}  // namespace

void Vga::ShowAll() {
    ++Changes;
    for (int p = 0; p < 256; ++p) {
        ShownColours[p] = Argb(ColourTable[ShownEntry(static_cast<uint8_t>(p))]);
        ColourChanged[p] = Changes;
    }
}

void Vga::ShowEntry(uint8_t entry) {
    // The pixel values that show this entry: a high half whose register
    // gives its top four bits and a low half whose register gives the rest.
    const uint32_t colour = Argb(ColourTable[entry]);
    ++Changes;
    for (int high = 0; high < 16; ++high) {
        if ((PaletteRegisters[high] & 15) != entry >> 4) continue;
        for (int low = 0; low < 16; ++low)
            if ((PaletteRegisters[low] & 15) == (entry & 15)) {
                ShownColours[high << 4 | low] = colour;
                ColourChanged[high << 4 | low] = Changes;
            }
    }
}

void Vga::SetMode(uint8_t mode) {
    Scan();
    Mode = mode;
    ModeChanged = ++Changes;
    memset(VideoMemory, 0, sizeof VideoMemory);
    if (mode == 0x13) {
        for (uint8_t i = 0; i < 16; ++i) PaletteRegisters[i] = i;
        memcpy(ColourTable, DefaultColourTable, sizeof ColourTable);
    } else {
        for (uint16_t& cell : TextCells) cell = BlankCell;
        CursorColumn = 0;
        CursorRow = 0;
    }
    ShowAll();
    // The frame in progress is cut short; the new timing begins in the
    // vertical blanking, so the next frame starts 43 lines from now.
    FrameOrigin = Clock - uint64_t{BlankingStartLine} * DotsPerLine;
    BeamLine = BlankingStartLine;
}

void Vga::WritePaletteRegister(uint8_t index, uint8_t value) {
    Scan();
    PaletteRegisters[index & 15] = value & 0x3F;
    ShowAll();
}

void Vga::WriteColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
    Scan();
    ColourTable[static_cast<uint8_t>(index)] = {static_cast<uint8_t>(red & 63), static_cast<uint8_t>(green & 63),
                                                static_cast<uint8_t>(blue & 63)};
    ShowEntry(static_cast<uint8_t>(index));
}

void Vga::ScanLines() {
    // Lines whose start the beam has passed, drawn with the state as it
    // stands; the caller changes the state only afterwards.
    while (LineStart(BeamLine) < Clock) {
        if (BeamLine < VisibleLines) {
            DrawLine(BeamLine, Frames[1 - Shown] + BeamLine * Width);
            if (BeamLine == VisibleLines - 1) {
                Shown = 1 - Shown;
                ++Completed;
                if (OnBeamFrame != nullptr) OnBeamFrame(*this, Frames[Shown]);
            }
        } else if (BeamLine == LinesPerFrame - 1) {
            FrameOrigin += DotsPerFrame;
            BeamLine = 0;
            continue;
        }
        ++BeamLine;
    }
}

void Vga::DrawLine(int line, uint32_t* out) {
    // The text screen is the target's own (a terminal, a page), not the beam's: in
    // the text mode the beam draws black lines, with the same timing.
    const RowRuns* runs = Mode == 0x13 ? &RunsOf(line / 2) : nullptr;
    // Whoever shows the frames can leave alone a line that shows what it did.
    if (!Unchanged(line, runs)) LineChanged[line] = Completed + 1;
    LineDrawn[line] = Changes;
    if (runs == nullptr) {
        for (int x = 0; x < Width; ++x) out[x] = 0xFF000000u;
        return;
    }
    int x = 0;
    for (int i = 0; i < runs->Count; ++i) {
        const uint32_t colour = ShownColours[runs->Value[i]];
        for (const int end = runs->End[i]; x < end; ++x) out[x] = colour;
    }
}

const Vga::RowRuns& Vga::RunsOf(int row) {
    RowRuns& runs = Runs[row];
    const uint8_t* pixels = VideoMemory + row * Width;
    if (runs.Taken && memcmp(runs.Pixels, pixels, Width) == 0) return runs;
    memcpy(runs.Pixels, pixels, Width);
    runs.Count = 0;
    for (int x = 0; x < Width; ++x) {
        if (runs.Count == 0 || pixels[x] != runs.Value[runs.Count - 1]) runs.Value[runs.Count++] = pixels[x];
        runs.End[runs.Count - 1] = static_cast<uint16_t>(x + 1);
    }
    runs.Taken = true;
    runs.Changed = ++Changes;
    return runs;
}

bool Vga::Unchanged(int line, const RowRuns* runs) const {
    const uint64_t drawn = LineDrawn[line];
    if (drawn == 0 || ModeChanged > drawn) return false;
    if (runs == nullptr) return true;  // the text mode's black
    if (runs->Changed > drawn) return false;
    for (int i = 0; i < runs->Count; ++i)
        if (ColourChanged[runs->Value[i]] > drawn) return false;
    return true;
}

void Vga::RenderScreen(uint32_t* out) const {
    // Worked out afresh from the registers and the table as they stand.
    uint32_t shown[256];
    for (int p = 0; p < 256; ++p) shown[p] = Argb(ColourTable[ShownEntry(static_cast<uint8_t>(p))]);
    for (int i = 0; i < Width * Height; ++i) out[i] = shown[VideoMemory[i]];
}

const uint8_t Font8x8[256][8] = {
#include "font8x8.inc"
};

}  // namespace Emulated
