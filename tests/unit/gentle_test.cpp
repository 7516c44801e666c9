// The gentle view's limit on how fast a shown colour may change, on frames
// made up for it, and its choice on the emulated VGA.
#include <stdint.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "flash/flash_meter.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/gentle.h"
#include "platform/emulated/scaler.h"

namespace {

using Emulated::Softener;
using Emulated::Vga;

double Linear(uint32_t component) {
    static const std::vector<double> table = [] {
        std::vector<double> t(256);
        for (int c = 0; c < 256; ++c) {
            const double s = c / 255.0;
            t[c] = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table[component];
}

// The most any component of any pixel moved in linear light between two frames.
double MostMoved(const uint32_t* a, const uint32_t* b, int pixels = Vga::FramePixels) {
    double most = 0;
    for (int p = 0; p < pixels; ++p)
        for (int shift : {16, 8, 0})
            most = std::max(most, std::fabs(Linear(a[p] >> shift & 255) - Linear(b[p] >> shift & 255)));
    return most;
}

TEST(GentleView, AShownColourMovesAtALimitedPaceTowardsTheBeamsAndThenHolds) {
    static Softener softener;
    softener.Reset();
    // The top half of the frame turns white at once and the bottom half a
    // saturated red; the softened frame takes about 1.7 s (0.6 of the range a
    // second) to reach them, then shows them exactly.
    std::vector<uint32_t> beam(Vga::FramePixels, 0xFF000000u);
    for (int p = 0; p < Vga::FramePixels; ++p) beam[p] = p < Vga::FramePixels / 2 ? 0xFFFFFFFFu : 0xFFFF0000u;
    const double perFrame = static_cast<double>(Softener::StepPerFrame) / Softener::LinearMax;
    std::vector<uint32_t> before(softener.Frame(), softener.Frame() + Vga::FramePixels);
    uint64_t frame = 0;
    for (; frame < 200 && softener.Frame()[0] != 0xFFFFFFFFu; ++frame) {
        softener.Take(beam.data(), frame + 1);
        // Half an 8-bit step's rounding either side.
        EXPECT_LE(MostMoved(before.data(), softener.Frame()), perFrame + 0.01) << "frame " << frame + 1;
        before.assign(softener.Frame(), softener.Frame() + Vga::FramePixels);
    }
    const double seconds = frame * static_cast<double>(Emulated::DotsPerFrame) / Emulated::DotsPerSecond;
    EXPECT_NEAR(seconds, 1 / Emulated::GentleStepPerSecond, 0.05);
    EXPECT_EQ(softener.Frame()[Vga::FramePixels - 1], 0xFFFF0000u);
    // Lines that stopped changing keep the number of the frame they last changed in.
    const uint64_t settled = softener.LinesChanged()[0];
    EXPECT_EQ(settled, frame);
    for (int k = 0; k < 3; ++k) softener.Take(beam.data(), frame + 1 + k);
    EXPECT_EQ(softener.LinesChanged()[0], settled);
    EXPECT_EQ(softener.LinesChanged()[Emulated::VisibleLines - 1], settled);
    // A line of the beam's that changes is a changed line of the shown frame.
    for (int x = 0; x < Vga::Width; ++x) beam[x] = 0xFF000000u;
    softener.Take(beam.data(), frame + 10);
    EXPECT_EQ(softener.LinesChanged()[0], frame + 10);
    EXPECT_EQ(softener.LinesChanged()[1], settled);
}

// Beams that strobe, each seen through the softener for 6 s and measured:
// at most 2 flashes in any second by each rule, where the beam itself
// flashes far more often.
TEST(GentleView, HoldsEveryShownPixelToTwoFlashesASecondByEachRule) {
    struct Strobe {
        const char* What;
        uint32_t First, Second;
        int FramesEach;  // frames of the beam in each colour, in turn
        int BeamGeneral, BeamRed, BeamSaturatedRed;
    };
    const Strobe strobes[] = {
        {"red and black, 4 frames each (8.8 Hz)", 0xFFFF0000u, 0xFF000000u, 4, 9, 9, 9},
        {"a red just saturated and one just not, frame by frame", 0xFFFF6161u, 0xFFFF6464u, 1, 0, 0, 35},
        {"white and black at 6 Hz", 0xFFFFFFFFu, 0xFF000000u, 6, 6, 0, 0},
    };
    static Softener softener;
    std::vector<uint32_t> beam(Vga::FramePixels);
    for (const Strobe& s : strobes) {
        SCOPED_TRACE(s.What);
        softener.Reset();
        const double rate = static_cast<double>(Emulated::DotsPerSecond) / Emulated::DotsPerFrame;
        Flash::FlashMeter shown(Vga::Width, Emulated::VisibleLines, rate);
        Flash::FlashMeter drawn(Vga::Width, Emulated::VisibleLines, rate);
        // From black, the colours' fade-in first, then the strobe.
        const int frames = static_cast<int>(6 * rate);
        int lastMoved = -1;
        for (int k = 0; k < frames; ++k) {
            std::fill(beam.begin(), beam.end(), k / s.FramesEach % 2 == 0 ? s.First : s.Second);
            const uint32_t before = softener.Frame()[0];
            softener.Take(beam.data(), static_cast<uint64_t>(k) + 1);
            if (softener.Frame()[0] != before) lastMoved = k;
            shown.Add(softener.Frame());
            if (k >= 2 * rate) drawn.Add(beam.data());
        }
        const Flash::FlashFigures beamFigures = drawn.Figures(), figures = shown.Figures();
        EXPECT_EQ(beamFigures.GeneralFlashes, s.BeamGeneral);
        EXPECT_EQ(beamFigures.RedFlashes, s.BeamRed);
        EXPECT_EQ(beamFigures.SaturatedRedFlashes, s.BeamSaturatedRed);
        EXPECT_LE(figures.GeneralFlashes, 2);
        EXPECT_LE(figures.RedFlashes, 2);
        EXPECT_LE(figures.SaturatedRedFlashes, 2);
        // And it is not held still: it moved within the last second.
        EXPECT_GE(lastMoved, frames - static_cast<int>(rate)) << lastMoved;
    }
}

// The limit holds for every pixel of a scaled picture, the rows and columns
// that blend two of the frame's included: bands of 7 lines and 7 columns
// (so that the blends take many weights), every other one black turning
// white and back, beside white.
TEST(GentleView, EveryPixelOfAScaledPictureMovesAtTheLimitedPace) {
    static Softener softener;
    softener.Reset();
    Emulated::ShowGently(true);
    std::vector<uint32_t> beam(Vga::FramePixels);
    constexpr int Width = 600, Height = 450;
    Emulated::Scaler scaler;
    scaler.Resize(Width, Height);
    std::vector<uint32_t> before(Width * Height), after(Width * Height);
    const double perFrame = static_cast<double>(Softener::StepPerFrame) / Softener::LinearMax;
    double most = 0;
    for (int k = 0; k < 300; ++k) {
        const bool white = k / 120 % 2 == 0;
        for (int p = 0; p < Vga::FramePixels; ++p) {
            const int line = p / Vga::Width, x = p % Vga::Width;
            beam[p] = (line / 7 + x / 7) % 2 == 0 && !white ? 0xFF000000u : 0xFFFFFFFFu;
        }
        softener.Take(beam.data(), static_cast<uint64_t>(k) + 1);
        scaler.Draw(softener.Frame(), after.data(), Width);
        if (k > 0) most = std::max(most, MostMoved(before.data(), after.data(), Width * Height));
        before.swap(after);
    }
    Emulated::ShowGently(false);
    // The limit, and the rounding to 8 bits: half a code at each end, twice
    // over for a blend of two rounded pixels; a code near full brightness is
    // 0.0089 of the range. (Blends of the coded values step by 0.048 here.)
    const double code = 1 - Linear(254);
    EXPECT_LE(most, perFrame + 2 * code);
    EXPECT_GE(most, perFrame);
}

TEST(GentleView, IsChosenForARunAndTakenBack) {
    Vga& vga = Emulated::TheVga();
    Emulated::ShowGently(true);
    EXPECT_TRUE(Emulated::ShownGently());
    EXPECT_EQ(vga.PortWriteDots, Emulated::PortWriteDotsOf1991 * Emulated::GentleSlowdown);
    // The frames handed out are the softened ones: black, however the beam drew.
    vga.SetMode(0x13);
    vga.WriteColourEntry(0, 63, 63, 63);
    vga.Elapse(2 * Emulated::DotsPerFrame);
    vga.Scan();
    ASSERT_GT(vga.FramesCompleted(), 0u);
    EXPECT_LT(vga.CompletedFrame()[0] & 0xFFFFFF, 0x404040u);
    Emulated::ShowGently(false);
    EXPECT_FALSE(Emulated::ShownGently());
    EXPECT_EQ(vga.PortWriteDots, Emulated::PortWriteDotsOf1991);
    vga.Elapse(Emulated::DotsPerFrame);
    vga.Scan();
    EXPECT_EQ(vga.CompletedFrame()[0], 0xFFFFFFFFu);
    vga.SetMode(0x03);
}

}  // namespace
