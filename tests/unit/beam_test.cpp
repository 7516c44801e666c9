// The emulated adapter in time, in memory: port writes cost bus time, the
// beam draws each line with the state it meets, and the pacing holds emulated
// time to a wall clock when asked. The presenter's scaling is checked here too.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/emulated/emulated.h"
#include "platform/emulated/pace.h"
#include "platform/emulated/scaler.h"
#include "program/library/graph.h"
#include "program/palette/animate.h"
#include "program/palette/sweeps.h"
#include "program/scene/bars.h"
#include "program/scene/title.h"
#include "tests/unit/support.h"

namespace {

using Emulated::DotsPerFrame;
using Emulated::DotsPerLine;
using Emulated::Vga;

// Every frame the beam completes, kept whole.
std::vector<std::vector<uint32_t>> Frames;
void KeepFrame(const Vga&, const uint32_t* frame) { Frames.emplace_back(frame, frame + Vga::FramePixels); }

uint32_t Argb(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | uint32_t{Emulated::Expand6(r)} << 16 | uint32_t{Emulated::Expand6(g)} << 8 |
           Emulated::Expand6(b);
}

class Beam : public ::testing::Test {
protected:
    void SetUp() override {
        Rig::ResetMachine();
        Frames.clear();
        Emulated::TheVga().OnBeamFrame = KeepFrame;
    }
    void TearDown() override {
        Emulated::TheVga().OnBeamFrame = nullptr;
        Emulated::TheVga().PortWriteDots = Emulated::PortWriteDotsOf1991;
    }
    // Lets the beam run until the frame in progress is complete.
    static void FinishFrame() {
        Vga& vga = Emulated::TheVga();
        const uint64_t before = vga.FramesCompleted();
        while (vga.FramesCompleted() == before) {
            vga.Elapse(DotsPerLine);
            vga.Scan();
        }
    }
};

// Graphics start, the whole screen is colour 75, and the beam is left at
// dot `at` of a frame, which it then completes; then one colour-table write
// through the graphics interface. The write ends its bus time 4 port writes
// later, and the first line starting from then on shows the new colour.
TEST_F(Beam, AColourWriteLandsOnTheLineItsEmulatedTimeGives) {
    struct Case {
        uint32_t portWriteDots;
        uint64_t at;  // dots into the frame when the write starts
    };
    const Case cases[] = {
        {0, 200 * DotsPerLine},       // halfway down, no bus time: from line 200
        {0, 200 * DotsPerLine + 1},   // just after line 200 began: from 201
        {252, 100 * DotsPerLine},     // 1008 dots later: from line 102
        {800, 10 * DotsPerLine + 5},  // 3200 dots later: from line 15
        {200, 398 * DotsPerLine},     // 800 dots later, as line 399 begins: from 399
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bus " << c.portWriteDots << " at " << c.at);
        SetUp();
        Rig::StartVgaGraphics();
        Vga& vga = Emulated::TheVga();
        vga.PortWriteDots = c.portWriteDots;
        SetFillStyle(SolidPattern, 75);
        Bar(0, 0, 319, 199);
        FinishFrame();
        // The beam has just drawn line 399; the next frame begins 49 lines on.
        const uint64_t frameStart = vga.LineStart(0) + DotsPerFrame;
        ASSERT_GT(frameStart, vga.Clock);
        vga.Elapse(frameStart + c.at - vga.Clock);
        const uint32_t before = Argb(0x1F, 0x3F, 0x37);  // entry 75 of the default table
        const size_t frameIndex = Frames.size();
        SetRGBPalette(75, 63, 0, 0);
        const uint64_t landed = frameStart + c.at + 4ull * c.portWriteDots;
        const int first = static_cast<int>((landed - frameStart + DotsPerLine - 1) / DotsPerLine);
        FinishFrame();
        ASSERT_GT(Frames.size(), frameIndex);
        const std::vector<uint32_t>& frame = Frames[frameIndex];
        for (int line = 0; line < Emulated::VisibleLines; ++line) {
            const uint32_t expected = line < first ? before : Argb(63, 0, 0);
            ASSERT_EQ(frame[line * Vga::Width + 160], expected) << "line " << line;
            ASSERT_EQ(frame[line * Vga::Width], frame[line * Vga::Width + 319]) << "line " << line;
        }
    }
}

// Blanking and revealing the palette registers follow the same rule, as
// does video memory, which costs no bus time; the text mode's lines are
// black with the same timing.
TEST_F(Beam, RegistersVideoMemoryAndTheTextModeMeetTheBeamWhereItStands) {
    Rig::StartVgaGraphics();
    Vga& vga = Emulated::TheVga();
    SetFillStyle(SolidPattern, 9);
    Bar(0, 0, 319, 199);
    FinishFrame();
    const uint64_t frameStart = vga.LineStart(0) + DotsPerFrame;
    vga.Elapse(frameStart + 100 * DotsPerLine - vga.Clock);
    SetPalette(9, 0);  // 3 port writes; the register takes its value with the second
    const int blankedFrom = static_cast<int>((100 * DotsPerLine + 2 * vga.PortWriteDots + DotsPerLine - 1) /
                                             DotsPerLine);
    vga.Elapse(frameStart + 300 * DotsPerLine - vga.Clock);
    SetFillStyle(SolidPattern, 0);
    Bar(0, 160, 319, 199);  // rows 160..199 are lines 320..399
    FinishFrame();
    const std::vector<uint32_t>& frame = Frames.back();
    const uint32_t blue = Argb(0x15, 0x15, 0x3F), black = Argb(0, 0, 0);
    for (int line = 0; line < Emulated::VisibleLines; ++line)
        ASSERT_EQ(frame[line * Vga::Width + 5], line < blankedFrom ? blue : black) << "line " << line;

    vga.SetMode(0x03);  // the 80x25 text mode
    vga.Elapse(2 * DotsPerFrame);
    vga.Scan();
    for (uint32_t pixel : Frames.back()) ASSERT_EQ(pixel, 0xFF000000u);
    EXPECT_EQ(Frames.size(), 4u);  // one before, one after, two of text: one frame per 449 lines
}

// The scene's drawing and its reveal cost little bus time, and a mode set
// leaves the beam in the vertical blanking: every frame before the reveal is
// black, and the first one after shows the whole scene at once.
TEST_F(Beam, TheFirstFrameAfterTheRevealShowsTheWholeScene) {
    Rig::StartVgaGraphics();
    DrawBars();
    DrawTitle();
    RevealPalette();
    Vga& vga = Emulated::TheVga();
    EXPECT_TRUE(Frames.empty()) << "the scene took more than the vertical blanking";
    FinishFrame();
    std::vector<uint32_t> screen(Vga::Width * Vga::Height);
    vga.RenderScreen(screen.data());
    ASSERT_EQ(Frames.size(), 1u);
    for (int line = 0; line < Emulated::VisibleLines; ++line)
        for (int x = 0; x < Vga::Width; ++x)
            ASSERT_EQ(Frames[0][line * Vga::Width + x], screen[(line / 2) * Vga::Width + x])
                << "line " << line << " x " << x;
}

// Each line tells the last frame that changed it, so that whoever shows the
// frames can leave the others alone: a line whose count is at most n shows
// what it showed in frame n, and a line that nothing touched keeps its count.
TEST_F(Beam, EachLineTellsTheLastFrameThatChangedIt) {
    struct Kept {
        uint64_t Number;
        std::vector<uint64_t> Changed;
    };
    static std::vector<Kept> kept;
    kept.clear();
    Emulated::TheVga().OnBeamFrame = [](const Vga& vga, const uint32_t* frame) {
        KeepFrame(vga, frame);
        kept.push_back(
            {vga.FramesCompleted(), {vga.BeamLinesChanged(), vga.BeamLinesChanged() + Emulated::VisibleLines}});
    };
    Vga& vga = Emulated::TheVga();
    vga.PortWriteDots = 0;
    vga.SetMode(0x13);
    auto fillRows = [&](int first, int last, uint8_t value) {
        vga.Scan();
        memset(vga.VideoMemory + first * Vga::Width, value, static_cast<size_t>(last - first + 1) * Vga::Width);
    };
    fillRows(0, 199, 1);
    fillRows(50, 59, 200);
    struct Step {
        const char* what;
        void (*change)(Vga& vga);
        int first, last;  // the lines it changes (none: first > last)
    };
    const Step steps[] = {
        {"nothing", [](Vga&) {}, 0, -1},
        {"a colour only rows 50..59 show", [](Vga& v) { v.WriteColourEntry(200, 63, 0, 0); }, 100, 119},
        {"a colour no row shows", [](Vga& v) { v.WriteColourEntry(7, 63, 0, 0); }, 0, -1},
        {"a pixel in row 120", [](Vga& v) { v.VideoMemory[120 * Vga::Width + 10] = 9; }, 240, 241},
        {"a pixel rewritten as it was", [](Vga& v) { v.VideoMemory[130 * Vga::Width + 10] = 1; }, 0, -1},
        {"a palette register that value 1 goes through", [](Vga& v) { v.WritePaletteRegister(1, 4); }, 0, 399},
        {"the text mode", [](Vga& v) { v.SetMode(0x03); }, 0, 399},
        {"nothing, in the text mode", [](Vga&) {}, 0, -1},
    };
    FinishFrame();  // the scene: every line new
    ASSERT_EQ(kept.size(), 1u);
    for (uint64_t changed : kept[0].Changed) ASSERT_EQ(changed, kept[0].Number);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        vga.Scan();
        step.change(vga);
        FinishFrame();
        ASSERT_GE(kept.size(), 2u);
        const Kept& now = kept.back();
        const uint64_t before = kept[kept.size() - 2].Number;
        for (int line = 0; line < Emulated::VisibleLines; ++line) {
            const bool expected = line >= step.first && line <= step.last;
            ASSERT_EQ(now.Changed[static_cast<size_t>(line)] > before, expected) << "line " << line;
        }
    }
    // While the palette moves, the counts never hide a change, against the
    // frame before and the one before that.
    vga.SetMode(0x13);
    fillRows(0, 199, 1);
    fillRows(50, 59, 75);
    vga.PortWriteDots = Emulated::PortWriteDotsOf1991;
    const size_t from = kept.size();
    for (int i = 0; i < 2000; ++i) {  // some 6 frames
        vga.Elapse(4 * vga.PortWriteDots);
        vga.WriteColourEntry(static_cast<int16_t>(i % 3 == 0 ? 75 : 1), static_cast<int16_t>(i / 7), 0, 0);
        if (i % 301 == 0) fillRows(100 + i / 301, 100 + i / 301, 75);
    }
    ASSERT_GE(kept.size() - from, 4u);
    for (size_t k = from + 2; k < kept.size(); ++k)
        for (size_t back = 1; back <= 2; ++back)
            for (int line = 0; line < Emulated::VisibleLines; ++line) {
                if (kept[k].Changed[static_cast<size_t>(line)] > kept[k - back].Number) continue;
                ASSERT_TRUE(std::equal(Frames[k].begin() + line * Vga::Width,
                                       Frames[k].begin() + (line + 1) * Vga::Width,
                                       Frames[k - back].begin() + line * Vga::Width))
                    << "frame " << k << " line " << line << " changed, its count says not";
            }
}

// Paced to a scripted wall clock that moves only when the pacing sleeps or
// the test says the program spent time: a program faster than the card
// waits, never more than the slack ahead; one slower than the card runs on
// without waiting and falls behind by at most the limit after which emulated
// time starts again from now; a stall (the process stopped) is not raced
// through but picked up from now.
uint64_t ScriptedWall = 0;
uint64_t ScriptedSleeps = 0;
uint64_t ReadScriptedWall() { return ScriptedWall; }
void SleepScripted(uint64_t ns) {
    ScriptedWall += ns;
    ScriptedSleeps += ns;
}

TEST_F(Beam, PacingKeepsEmulatedTimeToTheWallClock) {
    using Emulated::Pace::GiveUpNs;
    using Emulated::Pace::SlackNs;
    constexpr int64_t CheckNs = static_cast<int64_t>(Emulated::DotsToNs(Emulated::Pace::CheckDots));
    struct Case {
        const char* what;
        uint64_t programNsPerSweep;  // wall time the program itself takes a sweep
        int stallAtSweep;            // the process stops for 2 s before this sweep (0: never)
        int64_t mostAhead, leastAhead;
        bool sleeps;
    };
    // A sweep is 84 port writes, 21168 dots of 1991 bus time: 841 us.
    const Case cases[] = {
        {"faster than the card", 0, 0, SlackNs + CheckNs, -CheckNs, true},
        {"a little faster", 600000, 0, SlackNs + CheckNs, -CheckNs, true},
        {"slower than the card", 1200000, 0, SlackNs, -GiveUpNs - 1200000, false},
        {"stopped for 2 s", 0, 500, SlackNs + CheckNs, -2000000000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Emulated::Script script;
        script.PaceToWallTime = true;
        script.WallNs = ReadScriptedWall;
        script.SleepNs = SleepScripted;
        ScriptedWall = 1000000000;
        ScriptedSleeps = 0;
        Rig::ResetMachine(script);
        Emulated::TheVga().OnBeamFrame = nullptr;
        Rig::StartVgaGraphics();  // the mode set starts the two clocks level
        DrawBars();
        RevealPalette();
        Red = Green = Blue = 2000;
        int64_t most = INT64_MIN, least = INT64_MAX, afterStall = INT64_MIN;
        for (int sweep = 1; sweep <= 1000; ++sweep) {
            ScriptedWall += c.programNsPerSweep;
            if (sweep == c.stallAtSweep) ScriptedWall += 2000000000;
            SweepPalette(true, true, 1);
            const int64_t lead = Emulated::EmulatedLeadNs();
            most = std::max(most, lead);
            least = std::min(least, lead);
            if (c.stallAtSweep != 0 && sweep > c.stallAtSweep) afterStall = std::max(afterStall, lead);
        }
        EXPECT_LE(most, c.mostAhead) << "ahead of wall time by more than the slack";
        EXPECT_GE(least, c.leastAhead) << "behind wall time by more than it may be";
        EXPECT_EQ(ScriptedSleeps > 0, c.sleeps);
        if (c.stallAtSweep != 0) {
            // Picked up from now: ahead again within the slack, not still
            // 2 s behind and racing.
            EXPECT_GE(afterStall, 0);
            EXPECT_LE(afterStall, SlackNs + CheckNs);
        }
    }
}

// Whole multiples repeat pixels; other sizes blend only two neighbouring
// pixels, only at their boundary, and keep every flat area exact.
TEST(Scaler, WholeMultiplesRepeatAndOtherSizesBlendOnlyAtEdges) {
    std::vector<uint32_t> frame(Emulated::Scaler::FrameWidth * Emulated::Scaler::FrameLines);
    for (int line = 0; line < Emulated::Scaler::FrameLines; ++line)
        for (int x = 0; x < Emulated::Scaler::FrameWidth; ++x)
            frame[line * 320 + x] = (x / 40 + line / 50) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    struct Size {
        int width, height;
        bool whole;
    };
    for (const Size s :
         {Size{640, 800, true}, Size{1280, 960, false}, Size{1440, 1080, false}, Size{333, 250, false}}) {
        SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
        Emulated::Scaler scaler;
        scaler.Resize(s.width, s.height);
        std::vector<uint32_t> out(static_cast<size_t>(s.width) * s.height);
        scaler.Draw(frame.data(), out.data(), s.width);
        int blended = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const uint32_t p = out[static_cast<size_t>(y) * s.width + x];
                const int sx = x * 320 / s.width, sy = y * 400 / s.height;
                if (p != 0xFFFFFFFFu && p != 0xFF000000u) {
                    ++blended;
                    ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);  // grey: a mix of the two
                } else if (s.whole) {
                    ASSERT_EQ(p, frame[sy * 320 + sx]);
                }
            }
        if (s.whole) {
            EXPECT_EQ(blended, 0);
        }
        // Blends stand only along the 7 vertical and 7 horizontal edges,
        // at most two pixels deep.
        EXPECT_LE(blended, 2 * (7 * s.height + 7 * s.width));
    }
    const Emulated::PictureRect wide = Emulated::FitPicture(1920, 1080);
    EXPECT_EQ((std::vector<int>{wide.X, wide.Y, wide.Width, wide.Height}), (std::vector<int>{240, 0, 1440, 1080}));
    const Emulated::PictureRect tall = Emulated::FitPicture(1280, 1024);
    EXPECT_EQ((std::vector<int>{tall.X, tall.Y, tall.Width, tall.Height}), (std::vector<int>{0, 32, 1280, 960}));
}

}  // namespace
