// A colour that stays from one frame to the next keeps its cell, and a new
// colour takes a cell the frame before did not show, so that storing the new
// cells' colours never changes what the screen shows before the new picture
// is put. Where a frame has more colours than cells, its most-shown colours
// get cells and the rest show as the nearest of them. One cell is black
// throughout (the letterbox's).
#include "platform/unix/frame_palette.h"

#include <algorithm>

namespace Host {

namespace {

constexpr int TableBits = 14;
// Past this many colours in a frame, its further colours are looked for
// one pixel at a time: the table stays quick to search.
constexpr int MostEntries = (1 << TableBits) / 2;

uint32_t Distance(uint32_t a, uint32_t b) {
    const int r = static_cast<int>(a >> 16 & 0xFF) - static_cast<int>(b >> 16 & 0xFF);
    const int g = static_cast<int>(a >> 8 & 0xFF) - static_cast<int>(b >> 8 & 0xFF);
    const int l = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return static_cast<uint32_t>(r * r + g * g + l * l);
}

}  // namespace

FramePalette::FramePalette(int black) : Black(black), Table(size_t{1} << TableBits) {
    // Every cell is stored once, the unused ones black.
    std::fill(std::begin(CellChanged), std::end(CellChanged), true);
    InUse[Black] = Placed[Black] = true;
}

FramePalette::Entry& FramePalette::Find(uint32_t colour) {
    const uint32_t mask = (1u << TableBits) - 1;
    for (uint32_t slot = (colour * 2654435761u) >> (32 - TableBits);; slot = (slot + 1) & mask) {
        Entry& e = Table[slot];
        if (e.Frame != FrameNumber || e.Colour == colour) return e;
    }
}

uint8_t FramePalette::Nearest(uint32_t colour) const {
    int best = Black;
    uint32_t bestDistance = Distance(colour, 0);
    for (const uint8_t cell : Used) {
        const uint32_t d = Distance(colour, CellColour[cell]);
        if (d < bestDistance) {
            best = cell;
            bestDistance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

bool FramePalette::Take(const uint32_t* frame, int count) {
    if (++FrameNumber == 0) {
        // Entries of 2^32 frames ago would pass for this frame's.
        std::fill(Table.begin(), Table.end(), Entry{});
        FrameNumber = 1;
    }
    Entries = 0;
    Shown.clear();
    // The frame's distinct colours and how many pixels show each; a line
    // is long runs of one colour.
    uint32_t last = 0;
    Entry* run = nullptr;
    for (int i = 0; i < count; ++i) {
        const uint32_t c = frame[i] & 0xFFFFFF;
        if (run != nullptr && c == last) {
            ++run->Count;
            continue;
        }
        last = c;
        Entry& e = Find(c);
        if (e.Frame != FrameNumber) {
            if (Entries == MostEntries) {
                run = nullptr;
                continue;
            }
            e = Entry{c, FrameNumber, 0, 0};
            ++Entries;
            Shown.push_back(c);
        }
        run = &e;
        ++run->Count;
    }
    // With more colours than cells, the most-shown get them.
    if (Shown.size() > Cells - 1)
        std::stable_sort(Shown.begin(), Shown.end(),
                         [this](uint32_t a, uint32_t b) { return Find(a).Count > Find(b).Count; });

    std::fill(std::begin(InUse), std::end(InUse), false);
    InUse[Black] = true;
    // Colours the frame before showed keep their cells.
    std::vector<uint32_t> fresh;
    for (uint32_t c : Shown) {
        Entry& e = Find(c);
        if (c == 0) {
            e.Cell = static_cast<uint8_t>(Black);
            continue;
        }
        int cell = 0;
        while (cell < Cells && !(Placed[cell] && !InUse[cell] && CellColour[cell] == c)) ++cell;
        if (cell == Cells) {
            fresh.push_back(c);
            continue;
        }
        InUse[cell] = true;
        e.Cell = static_cast<uint8_t>(cell);
    }
    // New colours take the cells the picture on the screen does not show,
    // then, where there are too few, those it shows and this frame does not;
    // past that they show as the nearest cell.
    bool moved = false;
    std::vector<uint32_t> excess;
    int unshown = 0, unused = 0;
    for (uint32_t c : fresh) {
        while (unshown < Cells && (InUse[unshown] || Pinned[unshown])) ++unshown;
        int cell = unshown;
        if (cell == Cells) {
            while (unused < Cells && InUse[unused]) ++unused;
            cell = unused;
            if (cell == Cells) {
                excess.push_back(c);
                continue;
            }
            moved = true;
        }
        InUse[cell] = Placed[cell] = true;
        CellChanged[cell] = CellChanged[cell] || CellColour[cell] != c;
        CellColour[cell] = c;
        Find(c).Cell = static_cast<uint8_t>(cell);
    }
    Used.clear();
    for (int cell = 0; cell < Cells; ++cell)
        if (InUse[cell]) Used.push_back(static_cast<uint8_t>(cell));
    for (uint32_t c : excess) Find(c).Cell = Nearest(c);
    if (!moved && excess.empty()) return false;
    ConvertingWhole();
    return true;
}

void FramePalette::ConvertingWhole() { std::fill(std::begin(Pinned), std::end(Pinned), false); }

void FramePalette::Convert(const uint32_t* from, uint8_t* to, int count) {
    uint32_t last = 0;
    uint8_t cell = 0;
    bool known = false;
    for (int i = 0; i < count; ++i) {
        const uint32_t c = from[i] & 0xFFFFFF;
        if (!known || c != last) {
            Entry& e = Find(c);
            if (e.Frame == FrameNumber) {
                cell = e.Cell;
            } else {
                // A blend of two of the frame's colours where the picture
                // is scaled by a fraction.
                cell = Nearest(c);
                if (Entries < MostEntries) {
                    e = Entry{c, FrameNumber, 0, cell};
                    ++Entries;
                }
            }
            last = c;
            known = true;
            Pinned[cell] = true;
        }
        to[i] = cell;
    }
}

void FramePalette::Stored() { std::fill(std::begin(CellChanged), std::end(CellChanged), false); }

}  // namespace Host
