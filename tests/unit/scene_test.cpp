// The still picture: the palette blanked, the 21 nested bars in video
// memory, the three title lines over them, and the reveal.
#include <gtest/gtest.h>
#include <string.h>

#include "platform/emulated/emulated.h"
#include "program/library/graph.h"
#include "program/scene/bars.h"
#include "program/scene/title.h"
#include "tests/unit/support.h"

namespace {

using Rig::Pixel;
using Rig::ShownEntry;

// Edges are inclusive: the outermost bar, 0 to 319 by 0 to 199, covers all 320x200 pixels.
struct Rect {
    int colour, left, top, right, bottom;
};

// The bars on the 320x200 screen, outermost first.
constexpr Rect Bars[] = {
    {75, 0, 0, 319, 199},    {76, 7, 4, 312, 195},    {77, 14, 8, 305, 191},   {78, 21, 12, 298, 187},
    {79, 28, 16, 291, 183},  {80, 35, 20, 284, 179},  {81, 42, 24, 277, 175},  {82, 49, 28, 270, 171},
    {83, 56, 32, 263, 167},  {84, 63, 36, 256, 163},  {85, 70, 40, 249, 159},  {86, 77, 44, 242, 155},
    {87, 84, 48, 235, 151},  {88, 91, 52, 228, 147},  {89, 98, 56, 221, 143},  {90, 105, 60, 214, 139},
    {91, 112, 64, 207, 135}, {92, 119, 68, 200, 131}, {93, 126, 72, 193, 127}, {94, 133, 76, 186, 123},
    {95, 140, 80, 179, 119},
};

// The colour of the innermost bar covering (x, y).
int BarColour(int x, int y) {
    // No pixel value equals -1, so a point that no bar covers would count as a mismatch.
    int colour = -1;
    // The loop must not stop at the first match: the bars run outermost first, so the last match
    // is the innermost. At (139, 100) bar 94 matches, but bar 95 starts at x = 140, so the result
    // is 94.
    for (const Rect& r : Bars)
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) colour = r.colour;
    return colour;
}

struct Line {
    const char* text;
    int x, y;
};
// Each x is 159 minus four pixels a character: 17 characters give 159 - 68 = 91.
constexpr Line Title[] = {
    {"M O R V E N T I L", 91, 49},
    {"March 20, 1991", 103, 98},
    {"By Velmorrow", 111, 147},
};

// True when (x, y) is a set bit of a title glyph.
bool TitlePixel(int x, int y) {
    for (const Line& line : Title) {
        const int length = static_cast<int>(strlen(line.text));
        // This also keeps the index into the text below within its length.
        if (y < line.y || y >= line.y + 8 || x < line.x || x >= line.x + 8 * length) continue;
        const uint8_t code = static_cast<uint8_t>(line.text[(x - line.x) / 8]);
        // Bit 7 is a glyph row's leftmost pixel. Ten pixels into a line is column 2 of the second
        // character, so the row is shifted right by 5.
        if ((Rig::BiosGlyphRow(code, y - line.y) >> (7 - (x - line.x) % 8)) & 1) return true;
    }
    return false;
}

class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        Rig::ResetMachine();
        Rig::StartVgaGraphics();
        ASSERT_EQ(Emulated::TheVga().Mode, 0x13);
    }
};

TEST_F(Scene, DrawBarsDrawsTwentyOneNestedBars) {
    DrawBars();
    EXPECT_EQ(BarSteps, 20);
    EXPECT_EQ(ColorIndex, 95);
    // The edges end one step of 7 by 4 inside the last bar drawn: 140 + 7, 80 + 4, 179 - 7 and 119
    // - 4.
    EXPECT_EQ(BarLeft, 147);
    EXPECT_EQ(BarTop, 84);
    EXPECT_EQ(BarRight, 172);
    EXPECT_EQ(BarBottom, 115);
    // Mismatches are counted so that a bad picture gives one failure, not up to 64,000.
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) wrong += Pixel(x, y) != BarColour(x, y);
    EXPECT_EQ(wrong, 0);
    // Each bar's corners, and the innermost 40x40 square's edges.
    for (const Rect& r : Bars) {
        EXPECT_EQ(Pixel(r.left, r.top), r.colour);
        EXPECT_EQ(Pixel(r.right, r.bottom), r.colour);
    }
    EXPECT_EQ(Pixel(139, 100), 94);
    EXPECT_EQ(Pixel(180, 100), 94);
    EXPECT_EQ(Pixel(160, 79), 94);
    EXPECT_EQ(Pixel(160, 120), 94);
}

TEST_F(Scene, TheScreenShowsOnlyEntry0UntilTheReveal) {
    DrawBars();
    DrawTitle();
    for (int p = 0; p < 256; ++p) EXPECT_EQ(Emulated::TheVga().ShownEntry(p), 0) << "pixel value " << p;
    for (int r = 0; r < 16; ++r) EXPECT_EQ(Emulated::TheVga().PaletteRegisters[r], 0) << r;
    RevealPalette();
    EXPECT_EQ(ColorIndex, 255);
    for (int p = 0; p < 256; ++p) EXPECT_EQ(Emulated::TheVga().ShownEntry(p), p) << "pixel value " << p;
    EXPECT_EQ(
        memcmp(Emulated::TheVga().ColourTable, Emulated::DefaultColourTable, sizeof Emulated::TheVga().ColourTable), 0)
        << "the colour table keeps the mode's defaults";
    EXPECT_TRUE(Rig::Writes().empty());
}

TEST_F(Scene, NeitherLoopWritesPaletteRegister0) {
    // Blanking and an identity mapping would both put 0 here, so only another value can reveal a
    // write.
    Emulated::TheVga().PaletteRegisters[0] = 9;  // a value no call for 0 would leave
    DrawBars();
    EXPECT_EQ(Emulated::TheVga().PaletteRegisters[0], 9);
    RevealPalette();
    EXPECT_EQ(Emulated::TheVga().PaletteRegisters[0], 9);
}

TEST_F(Scene, TitleLinesStandInColour0WithTheBarsShowingThrough) {
    DrawBars();
    DrawTitle();
    RevealPalette();
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int expected = TitlePixel(x, y) ? 0 : BarColour(x, y);
            // This compares what the palette shows, not the stored pixel, so it needs the reveal
            // first; until then every pixel shows entry 0.
            wrong += ShownEntry(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
    // Every line has glyph pixels in its first column of cells.
    for (const Line& line : Title) {
        // If the font rows came back empty, the comparison above would expect no title and could
        // pass without one. The bars use 75 to 95, so a 0 in video memory here comes from the
        // title.
        int first = 0;
        for (int y = line.y; y < line.y + 8; ++y)
            for (int x = line.x; x < line.x + 8; ++x) first += Pixel(x, y) == 0;
        EXPECT_GT(first, 0) << line.text;
    }
}

}  // namespace
