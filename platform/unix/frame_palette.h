// The cells of an indexed display (a colormap of 256) for the frames the
// beam completes: each frame's cells hold the distinct colours it shows
// (usually a few dozen; a write mid-frame gives the lines below it others),
// and its pixels become those cells' numbers. Storing a new frame's cells
// never changes what the screen shows before its picture is put; where a
// frame has more colours than cells, the rarest show as the nearest kept.
// One cell is black throughout (the letterbox's).
#pragma once
#include <stdint.h>

#include <vector>

namespace Host {

class FramePalette {
public:
    static constexpr int Cells = 256;

    // black: the cell that is always black.
    explicit FramePalette(int black = 0);

    // Takes a completed frame of count pixels (0xFFRRGGBB) and gives its
    // colours cells. True when a cell that the picture converted before
    // shows now holds another colour, or a colour of the frame has no cell
    // of its own: the rows of the picture that did not change must then be
    // converted again too.
    bool Take(const uint32_t* frame, int count);

    // The whole picture is about to be converted (after Take): only what it
    // is converted to stays on the screen.
    void ConvertingWhole();

    // The pixels from, count of them (0xFFRRGGBB, the frame's colours or
    // blends of them), as cells: a colour of the frame its own cell, any
    // other the cell nearest to it.
    void Convert(const uint32_t* from, uint8_t* to, int count);

    // The colour (0xRRGGBB) each cell holds, and whether it changed since
    // the last Stored().
    uint32_t Colour(int cell) const { return CellColour[cell]; }
    bool Changed(int cell) const { return CellChanged[cell]; }
    void Stored();

private:
    struct Entry {
        uint32_t Colour;
        uint32_t Frame;  // the frame it was looked up in (0: empty)
        uint32_t Count;  // pixels of the frame with it (0: not the frame's, a blend)
        uint8_t Cell;
    };
    Entry& Find(uint32_t colour);
    uint8_t Nearest(uint32_t colour) const;

    int Black;
    uint32_t FrameNumber = 0;
    std::vector<Entry> Table;     // colour -> cell, for the frame taken last
    int Entries = 0;              // in the table, of this frame
    std::vector<uint32_t> Shown;  // the frame's distinct colours
    uint32_t CellColour[Cells] = {};
    bool CellChanged[Cells] = {};
    bool InUse[Cells] = {};     // the cell holds a colour of the frame taken last
    bool Pinned[Cells] = {};    // pixels converted to it may still be on the screen
    std::vector<uint8_t> Used;  // the cells in use, in order
    bool Placed[Cells] = {};    // the cell holds a colour a picture may have used
};

}  // namespace Host
