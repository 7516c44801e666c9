// The flash measure on small made-up frame sequences whose answers are known.
#include <stdint.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flash/flash_meter.h"

namespace {

constexpr double BeamRate = 70.086;  // frames a second
// A small picture: its 10-degree field is 32 x 40 pixels (a third each way),
// a quarter of which is 320.
constexpr int Width = 96, Height = 120;

constexpr uint32_t Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000;
// As bright as saturated red (relative luminance 0.2126 against 0.2122), but
// no colour at all.
constexpr uint32_t Grey = 0x7F7F7F;

struct Block {
    int X, Y, W, H;
    bool Holds(int x, int y) const { return x >= X && x < X + W && y >= Y && y < Y + H; }
};
const std::vector<Block> WholePicture = {{0, 0, Width, Height}};

struct Case {
    std::string What;
    double Hertz;  // a square wave: the first colour for half a period, then the other
    uint32_t First, Second;
    std::vector<Block> Flickering;   // the rest stays black
    int General, Red, SaturatedRed;  // red: WCAG 2.2's u'v' rule; saturated red: ITU-R BT.1702's
    int FlashingPixels;              // those flashing more than 3 times in some second
};

Flash::FlashFigures Measure(const Case& c, double seconds) {
    Flash::FlashMeter meter(Width, Height, BeamRate);
    std::vector<uint32_t> frame(Width * Height);
    const int frames = static_cast<int>(seconds * BeamRate);
    for (int k = 0; k < frames; ++k) {
        const bool first = static_cast<long>(std::floor(2 * c.Hertz * k / BeamRate)) % 2 == 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                bool flickers = false;
                for (const Block& b : c.Flickering) flickers = flickers || b.Holds(x, y);
                frame[y * Width + x] = !flickers ? Black : first ? c.First : c.Second;
            }
        meter.Add(frame.data());
    }
    return meter.Figures();
}

TEST(FlashMeter, TheFieldIsAThirdOfThePictureEachWayAndTheWindowOneSecondOfFrames) {
    const Flash::FlashMeter meter(320, 400, BeamRate);
    EXPECT_EQ(meter.FieldWidth(), 107);   // 341 of 1024
    EXPECT_EQ(meter.FieldHeight(), 133);  // 256 of 768
    EXPECT_EQ(meter.WindowFrames(), 71);  // 70 frame times are 0.9988 s
}

TEST(FlashMeter, CountsFlashesInTheWorstSecondWhereTheyCoverEnoughOfAField) {
    const int all = Width * Height;
    const Case cases[] = {
        {"uniform 1 Hz", 1, Black, White, WholePicture, 1, 0, 0, 0},
        {"uniform 3 Hz: at the limit", 3, Black, White, WholePicture, 3, 0, 0, 0},
        {"uniform 4 Hz: over it", 4, White, Black, WholePicture, 4, 0, 0, all},
        {"uniform 25 Hz", 25, Black, White, WholePicture, 25, 0, 0, all},
        {"10 Hz on a quarter of a field", 10, Black, White, {{40, 50, 16, 20}}, 10, 0, 0, 320},
        {"10 Hz on a pixel row less", 10, Black, White, {{40, 50, 16, 19}}, 0, 0, 0, 304},
        {"10 Hz on two eighths far apart", 10, Black, White, {{0, 0, 16, 10}, {80, 110, 16, 10}}, 0, 0, 0, 320},
        {"10 Hz on two eighths within one field", 10, Black, White, {{0, 0, 16, 10}, {16, 30, 16, 10}}, 10, 0, 0, 320},
        {"10 Hz between white and a light grey (the darker not below 0.80)", 10, White, 0xEBEBEB, WholePicture, 0, 0, 0,
         0},
        {"10 Hz between a dark and a darker grey (a change under 0.1)", 10, 0x404040, 0x303030, WholePicture, 0, 0, 0,
         0},
        {"10 Hz between red and an equally bright grey: red, not general", 10, Red, Grey, WholePicture, 0, 10, 10, all},
        {"10 Hz between blue and an equally bright green: a change of colour, but not red", 10, 0x0000FF, 0x005900,
         WholePicture, 0, 0, 0, 0},
        {"10 Hz between black and white: general, not red", 10, Black, White, WholePicture, 10, 0, 0, all},
        {"10 Hz between red and white: both", 10, Red, White, WholePicture, 10, 10, 10, all},
        // A red/black square over a third of the picture: a transition every
        // 8.76 frames, so 8 of them in some run of 71 frames, and 7 in others.
        {"4 Hz red and black over a third of the picture", 4, Red, Black, {{17, 29, 62, 62}}, 4, 4, 4, 62 * 62},
        {"3 Hz red and black over a third of the picture: at the limit", 3, Red, Black, {{17, 29, 62, 62}}, 3, 3, 3, 0},
        // Where the two red rules part.
        {"10 Hz just across the saturation line (a raw swing of 7, 0 on one side): saturated red only", 10, 0xFF6161,
         0xFF6464, WholePicture, 0, 0, 10, all},
        {"10 Hz between two saturated reds a swing of 41 apart: saturated red only", 10, Red, 0xF00000, WholePicture, 0,
         0, 10, all},
        {"10 Hz between two saturated reds a swing of 14 apart: neither", 10, Red, 0xFA0000, WholePicture, 0, 0, 0, 0},
        {"10 Hz between a dim red (a swing of 16) and black: the u'v' rule only", 10, 0x400000, Black, WholePicture, 0,
         10, 0, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Flash::FlashFigures figures = Measure(c, 3);
        EXPECT_EQ(figures.Frames, 210u);
        EXPECT_EQ(figures.GeneralFlashes, c.General);
        EXPECT_EQ(figures.RedFlashes, c.Red);
        EXPECT_EQ(figures.SaturatedRedFlashes, c.SaturatedRed);
        EXPECT_DOUBLE_EQ(figures.FlashingShare, static_cast<double>(c.FlashingPixels) / all);
    }
}

TEST(FlashMeter, ASlowChangeIsOneTransitionAndAStillPictureNone) {
    // Black to white over two seconds, and back over two: one flash in all,
    // never more than one transition in a second.
    Flash::FlashMeter meter(Width, Height, BeamRate);
    std::vector<uint32_t> frame(Width * Height);
    const int frames = static_cast<int>(4 * BeamRate);
    for (int k = 0; k < frames; ++k) {
        const double t = k / BeamRate;
        const int level = static_cast<int>(std::lround(255 * (t < 2 ? t / 2 : (4 - t) / 2)));
        for (uint32_t& p : frame) p = static_cast<uint32_t>(level * 0x010101);
        meter.Add(frame.data());
    }
    EXPECT_EQ(meter.Figures().GeneralFlashes, 0);

    Flash::FlashMeter still(Width, Height, BeamRate);
    for (uint32_t& p : frame) p = Red;
    for (int k = 0; k < 100; ++k) still.Add(frame.data());
    EXPECT_EQ(still.Figures().GeneralFlashes, 0);
    EXPECT_EQ(still.Figures().RedFlashes, 0);
    EXPECT_EQ(still.Figures().SaturatedRedFlashes, 0);
    EXPECT_EQ(still.Figures().FlashingShare, 0);
}

}  // namespace
