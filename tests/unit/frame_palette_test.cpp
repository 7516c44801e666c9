// The cells of a colormap's screen for the beam's frames: each pixel shows
// its own colour through its cell; colours that stay keep their cells, and
// new ones never take a cell the picture on the screen still shows; with more
// colours than cells the most-shown get them and the rest the nearest.
#include "platform/unix/frame_palette.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

using Host::FramePalette;
constexpr int Black = 3;  // not 0: the black cell is the screen's, not the first

// A frame of count pixels: colour i repeated runs[i] times, in turn.
std::vector<uint32_t> Frame(const std::vector<uint32_t>& colours, const std::vector<int>& runs) {
    std::vector<uint32_t> frame;
    for (size_t i = 0; i < colours.size(); ++i) frame.insert(frame.end(), runs[i], 0xFF000000u | colours[i]);
    return frame;
}

// n distinct colours, none black, first..first+n-1 spread over the cube.
std::vector<uint32_t> Colours(int n, uint32_t first = 1) {
    std::vector<uint32_t> colours;
    for (uint32_t i = first; colours.size() < static_cast<size_t>(n); ++i) colours.push_back(i * 0x010305u & 0xFFFFFF);
    return colours;
}

std::vector<uint8_t> Converted(FramePalette& palette, const std::vector<uint32_t>& frame) {
    std::vector<uint8_t> cells(frame.size());
    palette.Convert(frame.data(), cells.data(), static_cast<int>(frame.size()));
    return cells;
}

TEST(FramePalette, EachPixelShowsItsOwnColourAndBlackIsTheBlackCell) {
    struct Case {
        const char* What;
        std::vector<uint32_t> Colours;
    };
    for (const Case& c : {Case{"one colour", {0x123456}}, Case{"black and white", {0x000000, 0xFFFFFF}},
                          Case{"255 colours and black: every cell", [] {
                                   std::vector<uint32_t> all = Colours(255);
                                   all.push_back(0);
                                   return all;
                               }()}}) {
        SCOPED_TRACE(c.What);
        FramePalette palette(Black);
        const std::vector<uint32_t> frame = Frame(c.Colours, std::vector<int>(c.Colours.size(), 7));
        EXPECT_FALSE(palette.Take(frame.data(), static_cast<int>(frame.size())));
        const std::vector<uint8_t> cells = Converted(palette, frame);
        for (size_t i = 0; i < frame.size(); ++i) {
            ASSERT_EQ(palette.Colour(cells[i]), frame[i] & 0xFFFFFF) << "pixel " << i;
            if ((frame[i] & 0xFFFFFF) == 0) {
                ASSERT_EQ(cells[i], Black);
            }
        }
        EXPECT_EQ(palette.Colour(Black), 0u);
    }
}

// Frame after frame, half the colours stay and half are new (each frame
// converted whole): the staying ones keep their cells, and no cell the
// picture before shows is given another colour, so storing the new cells
// changes nothing on the screen before the new rows are put.
TEST(FramePalette, NewColoursTakeCellsThePictureDoesNotShow) {
    FramePalette palette(Black);
    std::vector<uint32_t> colours = Colours(100);
    std::map<uint32_t, uint8_t> cellOf;
    std::set<uint8_t> onScreen;
    for (int frameNumber = 0; frameNumber < 6; ++frameNumber) {
        SCOPED_TRACE(frameNumber);
        const std::vector<uint32_t> frame = Frame(colours, std::vector<int>(colours.size(), 3));
        palette.Stored();
        EXPECT_FALSE(palette.Take(frame.data(), static_cast<int>(frame.size())));
        for (int cell = 0; cell < FramePalette::Cells; ++cell) {
            if (palette.Changed(cell)) {
                EXPECT_EQ(onScreen.count(static_cast<uint8_t>(cell)), 0u) << "cell " << cell;
            }
        }
        palette.ConvertingWhole();
        const std::vector<uint8_t> cells = Converted(palette, frame);
        for (size_t i = 0; i < frame.size(); ++i) {
            const uint32_t c = frame[i] & 0xFFFFFF;
            ASSERT_EQ(palette.Colour(cells[i]), c);
            if (cellOf.count(c)) {
                ASSERT_EQ(cellOf[c], cells[i]) << "a colour that stayed moved";
            }
            cellOf[c] = cells[i];
        }
        onScreen = std::set<uint8_t>(cells.begin(), cells.end());
        // The first half gives way to new colours.
        const std::vector<uint32_t> fresh = Colours(50, 1000 + 50 * frameNumber);
        std::copy(fresh.begin(), fresh.end(), colours.begin() + (frameNumber % 2) * 50);
    }
}

// More colours than cells: the 255 most-shown get cells of their own (with
// black's, all 256), every other pixel the cell whose colour is nearest, and
// the picture must be converted whole.
TEST(FramePalette, PastTheCellsTheMostShownGetThemAndTheRestTheNearest) {
    FramePalette palette(Black);
    const std::vector<uint32_t> many = Colours(255);
    std::vector<uint32_t> colours;
    std::vector<int> runs;
    for (size_t i = 0; i < many.size(); ++i) {
        // A rare colour one level off each common one, after it.
        colours.push_back(many[i]);
        runs.push_back(10);
        if (i % 5 == 0) {
            colours.push_back(many[i] ^ 0x000001);
            runs.push_back(1);
        }
    }
    const std::vector<uint32_t> frame = Frame(colours, runs);
    EXPECT_TRUE(palette.Take(frame.data(), static_cast<int>(frame.size())));
    const std::vector<uint8_t> cells = Converted(palette, frame);
    size_t at = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t shown = palette.Colour(cells[at]);
        at += static_cast<size_t>(runs[i]);
        if (runs[i] == 10) {
            EXPECT_EQ(shown, colours[i]) << "a common colour has no cell";
        } else {
            EXPECT_EQ(shown, colours[i] ^ 0x000001) << "a rare colour is not shown as the nearest";
        }
    }
}

// Two frames that share no colour and together need more cells than there
// are: the second must reuse cells the picture shows, and says so.
TEST(FramePalette, ReusingCellsOnTheScreenAsksForTheWholePicture) {
    FramePalette palette(Black);
    const std::vector<uint32_t> first = Frame(Colours(200), std::vector<int>(200, 2));
    ASSERT_FALSE(palette.Take(first.data(), static_cast<int>(first.size())));
    Converted(palette, first);
    const std::vector<uint32_t> second = Frame(Colours(200, 5000), std::vector<int>(200, 2));
    EXPECT_TRUE(palette.Take(second.data(), static_cast<int>(second.size())));
    const std::vector<uint8_t> cells = Converted(palette, second);
    for (size_t i = 0; i < second.size(); ++i) ASSERT_EQ(palette.Colour(cells[i]), second[i] & 0xFFFFFF);
}

}  // namespace
