// The emulated VGA adapter: the state of the real card that the program can
// see, one copy of each piece, and the beam that scans it out. The graphics
// interface reaches it through the emulated adapter (adapter_emulated.cpp); the
// presenter and the capture tool only read the frames the beam drew.
//
// Time on the adapter is its own: Clock counts dots of the 25.175 MHz dot
// clock. The adapter never looks at the wall clock; the pacing keeps the two in
// step (pace.cpp). A mode-13h frame is 449 lines of 800 dots, 31.778 us a
// line, 70.086 frames a second; lines 0..399 are visible, each of the 200
// rows shown on two of them. The 80x25 text mode runs 900 dots a line at
// 28.322 MHz: the same line time and the same 449 lines, so one timing serves
// both modes.
#pragma once
#include <stdint.h>

namespace Emulated {

constexpr uint64_t DotsPerSecond = 25175000;
constexpr int DotsPerLine = 800;
constexpr int LinesPerFrame = 449;
constexpr int VisibleLines = 400;
constexpr int BlankingStartLine = 406;  // vertical blanking; retrace on lines 412..414
constexpr uint64_t DotsPerFrame = uint64_t{DotsPerLine} * LinesPerFrame;

// What one port write made by the graphics interface costs in bus time on a
// PC of 1991 (a 386SX or 386DX at 16-25 MHz with an 8 MHz ISA bus).
// SetRGBPalette reached the DAC through a far call into the driver and its
// dispatch, argument handling and the BIOS's palette service: some 40 us a
// colour-table entry, spread over its four port writes (index to 3C8h, red,
// green and blue to 3C9h); the OUT itself is about 1 us of that. At 10 us a
// write, a sweep of 21 entries takes 840 us, about 26 lines, so one frame
// shows the bars in some 17 bands of different sweeps, as the real card did.
// 252 dots = 10.01 us.
constexpr uint32_t PortWriteDotsOf1991 = 252;

constexpr uint64_t DotsToNs(uint64_t dots) { return dots * 1000000 / (DotsPerSecond / 1000); }
constexpr uint64_t NsToDots(uint64_t ns) { return ns * (DotsPerSecond / 1000) / 1000000; }

struct Rgb6 {
    uint8_t Red, Green, Blue;  // 6-bit components, 0..63
};

struct Vga {
    static constexpr int Width = 320;
    static constexpr int Height = 200;
    static constexpr int VideoMemorySize = 65536;  // the segment at A000h

    static constexpr int FramePixels = Width * VisibleLines;

    uint8_t Mode = 0x03;                   // the BIOS mode in force
    uint8_t VideoMemory[VideoMemorySize];  // mode 13h: one byte a pixel, row after row
    uint8_t PaletteRegisters[16];          // attribute controller registers 0..15 (6 bits)
    Rgb6 ColourTable[256];                 // the DAC's colour table

    // The 80x25 text screen of the text modes (text memory at B800h): each
    // cell the character in its low byte and its colour in the high one, row
    // after row; and the BIOS's cursor. A target that shows the text screen
    // draws it from here; the beam shows text modes as black.
    static constexpr int TextColumns = 80;
    static constexpr int TextRows = 25;
    static constexpr uint16_t BlankCell = 0x0720;  // a space, light grey on black
    uint16_t TextCells[TextColumns * TextRows];
    uint8_t CursorColumn = 0, CursorRow = 0;

    // Emulated time in dots since power-on. Only Elapse moves it.
    uint64_t Clock = 0;
    // The bus time of one port write of the graphics interface, in dots.
    uint32_t PortWriteDots = PortWriteDotsOf1991;
    // Called for every frame the beam completes, with the frame's pixels as
    // it drew them. The emulated PC hands out its frames from here (shown.h):
    // what a target shows, in the view chosen, is what shown.h hands out.
    void (*OnBeamFrame)(const Vga& vga, const uint32_t* frame) = nullptr;

    Vga();

    // A BIOS mode set. Mode 13h clears video memory, loads the palette
    // registers with 0..15 and the colour table with the default table;
    // a text mode clears video memory, blanks the text screen and homes the
    // cursor. The CRTC is reprogrammed: the beam
    // starts over at the vertical blanking of a new frame, where a BIOS that
    // waits for the retrace before turning the screen on leaves it.
    void SetMode(uint8_t mode);

    void WritePaletteRegister(uint8_t index, uint8_t value);
    // The DAC keeps the low 8 bits of the index and 6 bits of each component.
    void WriteColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue);

    // Lets time pass on the adapter. Nothing is drawn until the state is
    // about to change or Scan is asked for.
    void Elapse(uint64_t dots) { Clock += dots; }

    // Draws every line the beam has reached by Clock, with the state as it
    // stands. Every change of state (the writes above, and the adapter's video
    // memory writes) calls it first, so a line shows the registers, the
    // colour table and video memory as they stood when the beam reached it.
    void Scan() {
        if (FrameOrigin + static_cast<uint64_t>(BeamLine) * DotsPerLine < Clock) ScanLines();
    }

    // The dot time at which line of the frame in progress begins.
    uint64_t LineStart(int line) const { return FrameOrigin + static_cast<uint64_t>(line) * DotsPerLine; }

    // The last frame the beam completed: 400 lines of 320 pixels, 0xFFRRGGBB,
    // and how many frames it has completed since power-on.
    const uint32_t* BeamFrame() const { return Frames[Shown]; }
    uint64_t FramesCompleted() const { return Completed; }
    // For each of the 400 lines, the count of completed frames when the line
    // last differed from the same line of the frame before: a frame shown
    // when FramesCompleted() was n shows line l as the last completed frame
    // does while BeamLinesChanged()[l] <= n.
    const uint64_t* BeamLinesChanged() const { return LineChanged; }
    // The dot time by which the beam will have completed its next frame (the
    // one after BeamFrame), as it stands after Scan.
    uint64_t NextFrameDone() const {
        return LineStart(VisibleLines - 1) + (BeamLine >= VisibleLines ? DotsPerFrame : 0) + 1;
    }

    // The colour-table entry pixel value p shows: each 4-bit half replaced by
    // the low 4 bits of the palette register it selects.
    uint8_t ShownEntry(uint8_t pixel) const {
        return static_cast<uint8_t>((PaletteRegisters[pixel >> 4] & 15) << 4 | (PaletteRegisters[pixel & 15] & 15));
    }

    // What pixel value p shows now, 0xFFRRGGBB, in the 256-colour mode.
    uint32_t ShownColour(uint8_t pixel) const { return ShownColours[pixel]; }

    // The whole 320x200 screen as it shows now.
    void RenderScreen(uint32_t* out) const;

private:
    void ScanLines();
    void DrawLine(int line, uint32_t* out);

    uint64_t FrameOrigin = 0;         // when line 0 of the frame in progress began
    int BeamLine = 0;                 // the first line of that frame not drawn yet
    uint32_t Frames[2][FramePixels];  // the frame shown last and the one being drawn
    int Shown = 0;
    uint64_t Completed = 0;
    void ShowAll();
    void ShowEntry(uint8_t entry);
    // What a line shows depends on the mode, its row of video memory and the
    // colours of the pixel values in it. Each change of one of them takes
    // the next count of Changes; a line drawn when Changes stood at n shows
    // what it showed then for as long as none of its own has a later count.
    uint64_t Changes = 0;
    uint64_t ModeChanged = 0;
    uint64_t ColourChanged[256] = {};
    uint64_t LineDrawn[VisibleLines] = {};  // Changes when each line was last drawn
    uint64_t LineChanged[VisibleLines] = {};

    // Each row of video memory as runs of one pixel value, for drawing lines
    // a run at a time; checked against video memory before each use.
    struct RowRuns {
        uint8_t Pixels[Width];  // the row the runs were taken from
        uint16_t Count = 0;
        uint16_t End[Width];  // where each run ends (exclusive)
        uint8_t Value[Width];
        bool Taken = false;
        uint64_t Changed = 0;  // Changes when the runs were last taken
    };
    const RowRuns& RunsOf(int row);
    // Whether line, about to be drawn (with runs, or as the text mode's
    // black), shows what it showed when last drawn.
    bool Unchanged(int line, const RowRuns* runs) const;
    RowRuns Runs[Height];
    // What each pixel value shows: the colour table through the palette
    // registers, kept up to date by every write to either.
    uint32_t ShownColours[256];
};

// The colour table the mode set loads: the 16 EGA colours, 16 greys, nine
// rings of 24 hues and 8 blacks.
extern const Rgb6 (&DefaultColourTable)[256];

// A 6-bit component as 8 bits.
constexpr uint8_t Expand6(uint8_t c) { return static_cast<uint8_t>((c * 255 + 31) / 63); }

// The VGA BIOS's 8x8 glyphs for all 256 codes, top row first, bit 7 the
// leftmost pixel, as the BIOS hands them out (bios-font-8x8.bin).
extern const uint8_t Font8x8[256][8];

}  // namespace Emulated
