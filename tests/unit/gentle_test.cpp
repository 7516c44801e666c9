// The gentle view's softener on pictures made up for it on an adapter of its
// own, and the view's choice on the emulated PC.
#include <stdint.h>
#include <string.h>

#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "flash/flash_meter.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/gentle.h"
#include "platform/emulated/scaler.h"
#include "platform/emulated/shown.h"

namespace {

using Emulated::Softener;
using Emulated::Vga;

constexpr double BeamRate = 25175000.0 / (800 * 449);  // frames a second
// The pace the view keeps: 0.6 of a linear component's range a second.
constexpr double PacePerFrame = 0.6 / BeamRate;

double Linear(uint32_t component) {
    const double s = component / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// A colour's share of red in linear light, R / (R + G + B).
double Share(uint32_t rgb) {
    const double r = Linear(rgb >> 16 & 255), g = Linear(rgb >> 8 & 255), b = Linear(rgb & 255);
    return r + g + b > 0 ? r / (r + g + b) : 0;
}

// The most any component of any pixel moved in linear light between two frames.
double MostMoved(const uint32_t* a, const uint32_t* b, int pixels = Vga::FramePixels) {
    double most = 0;
    for (int p = 0; p < pixels; ++p)
        for (int shift : {16, 8, 0})
            most = std::max(most, std::fabs(Linear(a[p] >> shift & 255) - Linear(b[p] >> shift & 255)));
    return most;
}

// An adapter of the tests' own in the 256-colour mode, its screen filled by
// paint(x, row) with pixel values, and a softener that follows it.
struct Rig {
    Vga Adapter;
    Softener Soft;
    uint64_t Frames = 0;

    template <typename Paint>
    explicit Rig(Paint paint) {
        Adapter.SetMode(0x13);
        for (int row = 0; row < Vga::Height; ++row)
            for (int x = 0; x < Vga::Width; ++x)
                Adapter.VideoMemory[row * Vga::Width + x] = static_cast<uint8_t>(paint(x, row));
        Soft.Reset();
    }
    void Colour(int entry, int red, int green, int blue) {
        Adapter.WriteColourEntry(static_cast<int16_t>(entry), static_cast<int16_t>(red), static_cast<int16_t>(green),
                                 static_cast<int16_t>(blue));
    }
    // The beam completes a frame, and the softener takes it.
    void Frame() {
        Adapter.Elapse(Emulated::DotsPerFrame);
        Adapter.Scan();
        Soft.Take(Adapter, ++Frames);
    }
    const uint32_t* Shown() const { return Soft.Frame(); }
};

TEST(GentleView, AShownColourMovesAtALimitedPaceTowardsThePicturesAndThenHolds) {
    // The top half turns white at once and the bottom half blue; at 0.6 of
    // the range a second the shown frame takes 1/0.6 s to reach them, then
    // shows them exactly.
    static Rig rig([](int, int row) { return row < Vga::Height / 2 ? 1 : 2; });
    rig.Colour(1, 63, 63, 63);
    rig.Colour(2, 0, 0, 63);
    std::vector<uint32_t> before(rig.Shown(), rig.Shown() + Vga::FramePixels);
    while (rig.Frames < 200 && rig.Shown()[0] != 0xFFFFFFFFu) {
        rig.Frame();
        // Half an 8-bit code's rounding either side: a code near full
        // brightness is 0.0089 of the range.
        EXPECT_LE(MostMoved(before.data(), rig.Shown()), PacePerFrame + 0.009) << "frame " << rig.Frames;
        before.assign(rig.Shown(), rig.Shown() + Vga::FramePixels);
    }
    EXPECT_NEAR(rig.Frames / BeamRate, 1 / 0.6, 0.05);
    EXPECT_EQ(rig.Shown()[Vga::FramePixels - 1], 0xFF0000FFu);
    // Lines that stopped changing keep the number of the frame they last changed in.
    const uint64_t settled = rig.Soft.LinesChanged()[0];
    EXPECT_EQ(settled, rig.Frames);
    for (int k = 0; k < 3; ++k) rig.Frame();
    EXPECT_EQ(rig.Soft.LinesChanged()[0], settled);
    EXPECT_EQ(rig.Soft.LinesChanged()[Emulated::VisibleLines - 1], settled);
    // Lines whose colour changes are changed lines of the shown frame.
    rig.Colour(1, 0, 0, 0);
    rig.Frame();
    EXPECT_EQ(rig.Soft.LinesChanged()[0], rig.Frames);
    EXPECT_EQ(rig.Soft.LinesChanged()[Emulated::VisibleLines - 1], settled);
}

// Pictures that strobe, each seen through the softener for 6 s and measured:
// no shown pixel makes more than 3 transitions in any second by any rule (so
// at most 1 flash), where the picture itself flashes far more often.
TEST(GentleView, HoldsEveryShownPixelToThreeTransitionsASecondByEachRule) {
    struct Strobe {
        const char* What;
        int First[3], Second[3];  // 6-bit colour-table entries
        int FramesEach;           // frames of the beam in each colour, in turn
        int BeamGeneral, BeamRed, BeamSaturatedRed;
    };
    const Strobe strobes[] = {
        {"red and black, 4 frames each (8.8 Hz)", {63, 0, 0}, {0, 0, 0}, 4, 9, 9, 9},
        {"a red just saturated and one just not, frame by frame", {63, 24, 24}, {63, 25, 25}, 1, 0, 0, 35},
        {"white and black at 6 Hz", {63, 63, 63}, {0, 0, 0}, 6, 6, 0, 0},
        {"white and red, 3 frames each", {63, 63, 63}, {63, 0, 0}, 3, 12, 12, 12},
    };
    for (const Strobe& s : strobes) {
        SCOPED_TRACE(s.What);
        static Rig rig([](int, int) { return 1; });
        rig.Soft.Reset();
        Flash::FlashMeter shown(Vga::Width, Emulated::VisibleLines, BeamRate);
        Flash::FlashMeter drawn(Vga::Width, Emulated::VisibleLines, BeamRate);
        // From black, the colours' fade-in first, then the strobe.
        const int frames = static_cast<int>(6 * BeamRate);
        int lastMoved = -1;
        for (int k = 0; k < frames; ++k) {
            const int* c = k / s.FramesEach % 2 == 0 ? s.First : s.Second;
            rig.Colour(1, c[0], c[1], c[2]);
            const uint32_t before = rig.Shown()[0];
            rig.Frame();
            if (rig.Shown()[0] != before) lastMoved = k;
            shown.Add(rig.Shown());
            if (k >= 2 * BeamRate) drawn.Add(rig.Adapter.BeamFrame());
        }
        const Flash::FlashFigures beam = drawn.Figures(), figures = shown.Figures();
        EXPECT_EQ(beam.GeneralFlashes, s.BeamGeneral);
        EXPECT_EQ(beam.RedFlashes, s.BeamRed);
        EXPECT_EQ(beam.SaturatedRedFlashes, s.BeamSaturatedRed);
        EXPECT_LE(figures.GeneralFlashes, 1);
        EXPECT_LE(figures.RedFlashes, 1);
        EXPECT_LE(figures.SaturatedRedFlashes, 1);
        // And it is not held still: it moved within the last second.
        EXPECT_GE(lastMoved, frames - static_cast<int>(BeamRate)) << lastMoved;
    }
}

// A colour that drifts back and forth across the line of saturated red, a
// step every 6 frames as the slowed program steps the bars, keeps crossing
// the band around it and waits at the band's edge for room in its budget:
// waiting, it still moves in every frame (along its own ray), at the pace,
// and within the budget; it stands still only where it has reached the
// picture's colour (or, for a colour in the band, the one beside the band
// shown for it).
TEST(GentleView, AColourWaitingAtTheBandsEdgeStillMovesInEveryFrame) {
    const struct {
        const char* What;
        int From[3], To[3];  // 6-bit colour-table entries
        int Frames;          // from one to the other, and back
    } drifts[] = {
        {"full red and a grey-green, 30 frames", {63, 0, 0}, {20, 40, 30}, 30},
        {"an orange red and a grey-green, 60 frames", {50, 10, 0}, {20, 40, 30}, 60},
        {"a red and a grey-green, 60 frames", {63, 5, 5}, {20, 40, 30}, 60},
    };
    for (const auto& d : drifts) {
        SCOPED_TRACE(d.What);
        static Rig rig([](int, int) { return 1; });
        rig.Soft.Reset();
        Flash::FlashMeter shown(Vga::Width, Emulated::VisibleLines, BeamRate);
        shown.Add(rig.Shown());  // from black, as the view starts
        int stood = 0;
        uint32_t before = rig.Shown()[0];
        for (int k = 0; k < static_cast<int>(8 * BeamRate); ++k) {
            const int steps = d.Frames / 6, step = k / 6 % (2 * steps), t = step < steps ? step : 2 * steps - step;
            int c[3];
            for (int i = 0; i < 3; ++i) c[i] = d.From[i] + (d.To[i] - d.From[i]) * t / steps;
            rig.Colour(1, c[0], c[1], c[2]);
            rig.Frame();
            const uint32_t now = rig.Shown()[0];
            shown.Add(rig.Shown());
            EXPECT_LE(MostMoved(&before, &now, 1), PacePerFrame + 0.009) << "frame " << k;
            const uint32_t colour = rig.Adapter.ShownColour(1);
            const bool inBand = std::fabs(Share(colour & 0xFFFFFF) - 0.8) < Emulated::Margin::RedShare;
            if (k > 0 && now == before && now != colour && !inBand) ++stood;
            before = now;
        }
        EXPECT_EQ(stood, 0);
        const Flash::FlashFigures figures = shown.Figures();
        EXPECT_LE(figures.GeneralFlashes, 1);
        EXPECT_LE(figures.RedFlashes, 1);
        EXPECT_LE(figures.SaturatedRedFlashes, 1);
    }
}

// The margin at the line of saturated red: a colour just short of it, which
// the rules do not take for red, is taken for red by the budget: it is
// shown only where there is room for the transitions of a crossing of the
// line; and the view does not rest on a colour in the band around the line,
// where an encoding may read it either way.
TEST(GentleView, TakesAColourJustShortOfSaturatedRedForRedAndRestsOffTheBand) {
    // Full red with green and blue making a share of red of 0.78 (within the
    // margin), 0.73 (just beyond it) and 0.70.
    const uint32_t inside = 0xFF6969, beyond = 0xFF7777, from = 0xFF8080;
    ASSERT_NEAR(Share(inside), 0.78, 0.005);
    ASSERT_NEAR(Share(beyond), 0.73, 0.01);
    ASSERT_NEAR(Share(from), 0.70, 0.01);
    EXPECT_FALSE(FlashRules::Measure(inside).Red);
    const struct {
        uint32_t To;
        int Recent;  // saturated-red transitions of the budget in the window
        bool Shown;
    } steps[] = {
        {inside, 0, true}, {inside, 1, true}, {inside, 2, false}, {beyond, 2, true}, {beyond, 3, true},
    };
    for (const auto& c : steps) {
        SCOPED_TRACE(std::to_string(c.To) + " after " + std::to_string(c.Recent));
        Softener::Budget budget;
        budget.Start(Softener::Read(from));
        for (int k = 0; k < c.Recent; ++k) budget.Transitions[1][2][k] = 100 - k;
        Softener::Budget after = budget;
        const Softener::Budget::Events events = after.Take(Softener::Read(c.To));
        EXPECT_EQ(events.Exact | events.Margins, 0);
        EXPECT_EQ(Softener::Room(budget, events, Softener::Read(from), Softener::Read(c.To)), c.Shown);
    }
    // Pictures whose colour lies in the band, on either side of the line,
    // from black and from bright red: the shown colour settles beyond the
    // band's edge on the side it came from.
    const struct {
        int Start[3], Colour[3];
        bool Red;  // the side it settles on
    } settles[] = {
        {{0, 0, 0}, {63, 26, 26}, false},  // share 0.78
        {{0, 0, 0}, {63, 23, 23}, false},  // share 0.82
        {{63, 0, 0}, {63, 23, 23}, true},
        {{63, 0, 0}, {63, 26, 26}, true},
    };
    for (const auto& s : settles) {
        SCOPED_TRACE(s.Colour[1]);
        static Rig rig([](int, int) { return 1; });
        rig.Soft.Reset();
        rig.Colour(1, s.Start[0], s.Start[1], s.Start[2]);
        for (int k = 0; k < 300; ++k) rig.Frame();
        rig.Colour(1, s.Colour[0], s.Colour[1], s.Colour[2]);
        for (int k = 0; k < 300; ++k) rig.Frame();
        const double at = Share(rig.Shown()[0] & 0xFFFFFF);
        if (s.Red) EXPECT_GE(at, 0.8 + Emulated::Margin::RedShare) << std::hex << rig.Shown()[0];
        else EXPECT_LT(at, 0.8 - Emulated::Margin::RedShare) << std::hex << rig.Shown()[0];
    }
}

// A pixel whose value changes takes its shown colour with it: it moves from
// there at the limited pace, towards its new value's colour.
TEST(GentleView, APixelWhoseValueChangesKeepsItsColour) {
    static Rig rig([](int x, int) { return x < Vga::Width / 2 ? 1 : 2; });
    rig.Colour(1, 63, 63, 63);
    rig.Colour(2, 0, 0, 0);
    for (int k = 0; k < 200; ++k) rig.Frame();
    ASSERT_EQ(rig.Shown()[0], 0xFFFFFFFFu);
    ASSERT_EQ(rig.Shown()[Vga::Width - 1], 0xFF000000u);
    rig.Adapter.VideoMemory[0] = 2;  // the white pixel at the top left now shows the black
    std::vector<uint32_t> before(rig.Shown(), rig.Shown() + Vga::FramePixels);
    for (int k = 0; k < 200 && rig.Shown()[0] != 0xFF000000u; ++k) {
        rig.Frame();
        EXPECT_LE(MostMoved(before.data(), rig.Shown()), PacePerFrame + 0.009) << "frame " << k;
        before.assign(rig.Shown(), rig.Shown() + Vga::FramePixels);
    }
    EXPECT_EQ(rig.Shown()[0], 0xFF000000u);
    EXPECT_EQ(rig.Shown()[1], 0xFFFFFFFFu);
}

// Scaled with no blends, every pixel of the gentle view's picture is one of
// the frame's, at every size: each moves at the view's pace.
TEST(GentleView, EveryPixelOfAScaledPictureIsOneOfTheFrames) {
    std::vector<uint32_t> frame(Vga::FramePixels);
    for (int p = 0; p < Vga::FramePixels; ++p) {
        const int line = p / Vga::Width, x = p % Vga::Width;
        constexpr uint32_t Bands[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u};
        frame[p] = Bands[(line / 7 + 2 * (x / 7)) % 5];
    }
    const std::set<uint32_t> colours(frame.begin(), frame.end());
    for (const auto& [width, height] : {std::pair{600, 450}, {1280, 960}, {1440, 1080}, {333, 250}}) {
        SCOPED_TRACE(width);
        Emulated::Scaler scaler;
        scaler.Resize(width, height, Emulated::Scaler::Seams::Nearest);
        std::vector<uint32_t> out(static_cast<size_t>(width) * height);
        scaler.Draw(frame.data(), out.data(), width);
        size_t strangers = 0;
        for (const uint32_t p : out) strangers += colours.count(p) == 0;
        EXPECT_EQ(strangers, 0u);
    }
}

TEST(GentleView, IsChosenForARunAndTakenBack) {
    Emulated::ShownFrames& shown = Emulated::Shown();
    Vga& vga = Emulated::TheVga();
    shown.Choose(Emulated::View::Gentle);
    EXPECT_EQ(shown.Chosen(), Emulated::View::Gentle);
    EXPECT_EQ(vga.PortWriteDots, Emulated::PortWriteDotsOf1991 * 100);
    // The frames handed out are the softened ones: black, however the beam drew.
    vga.SetMode(0x13);
    vga.WriteColourEntry(0, 63, 63, 63);
    vga.Elapse(2 * Emulated::DotsPerFrame);
    vga.Scan();
    ASSERT_GT(vga.FramesCompleted(), 0u);
    EXPECT_EQ(vga.BeamFrame()[0], 0xFFFFFFFFu);
    EXPECT_LT(shown.Frame()[0] & 0xFFFFFF, 0x404040u);
    shown.Choose(Emulated::View::Full);
    EXPECT_EQ(shown.Chosen(), Emulated::View::Full);
    EXPECT_EQ(vga.PortWriteDots, Emulated::PortWriteDotsOf1991);
    vga.Elapse(Emulated::DotsPerFrame);
    vga.Scan();
    EXPECT_EQ(shown.Frame()[0], 0xFFFFFFFFu);
    vga.SetMode(0x03);
}

}  // namespace
