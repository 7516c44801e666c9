// The gentle view's limit on how fast a shown colour may change, on frames
// made up for it, and its choice on the emulated VGA.
#include <stdint.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/emulated/emulated.h"
#include "platform/emulated/gentle.h"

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
double MostMoved(const uint32_t* a, const uint32_t* b) {
    double most = 0;
    for (int p = 0; p < Vga::FramePixels; ++p)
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
