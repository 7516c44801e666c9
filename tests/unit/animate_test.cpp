// The animation loop: the seeded sequence of sweeps, one poll of the
// keyboard after each sweep, the key left queued, and what the sweeps never
// touch.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <vector>

#include "platform/emulated/emulated.h"
#include "program/library/graph.h"
#include "program/palette/animate.h"
#include "program/palette/sweeps.h"
#include "program/scene/bars.h"
#include "program/scene/title.h"
#include "tests/unit/support.h"

namespace {

using Rig::ColourWrite;

// Runs the palette animation on an emulated machine and checks the colour writes it makes, the
// keyboard polls and the state it leaves. Prepare scripts the clock, which seeds the sweeps, and
// the poll at which a key arrives, then draws the scene; a test calls AnimatePalette after it and
// reads Rig::Writes. Three tests check fixed cases, while the long run replays the random draws
// with a generator of its own and predicts each sweep from them.
class Animation : public ::testing::Test {
protected:
    // The scene as the run leaves it before the animation.
    void Prepare(Machine::TimeOfDay time, uint32_t keyAtPoll) {
        Emulated::Script script;
        script.Time = time;
        script.KeyAtPoll = keyAtPoll;
        Rig::ResetMachine(script);
        Rig::StartVgaGraphics();
        DrawBars();
        DrawTitle();
        RevealPalette();
    }
};

TEST_F(Animation, TheFirstThreeSweepsSeededAt134530Point25) {
    Prepare({13, 45, 30, 25}, 3);
    AnimatePalette();
    const auto& writes = Rig::Writes();
    ASSERT_EQ(writes.size(), 63u);
    struct Case {
        ColourWrite entry95, entry75;
    };
    // After 21 steps down from 2000 green ends at 1979; red and then blue, rising from 2000, wrap
    // to 0 and end at 20.
    const Case sweeps[] = {
        {{95, 2000, 1999, 2000}, {75, 2000, 1979, 2000}},  // down, decrease, green
        {{95, 0, 1979, 2000}, {75, 20, 1979, 2000}},       // down, increase, red
        {{95, 20, 1979, 0}, {75, 20, 1979, 20}},           // down, increase, blue
    };
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(::testing::Message() << "sweep " << s + 1);
        for (int i = 0; i < 21; ++i) EXPECT_EQ(writes[21 * s + i].Index, 95 - i);
        EXPECT_EQ(writes[21 * s], sweeps[s].entry95);
        EXPECT_EQ(writes[21 * s + 20], sweeps[s].entry75);
    }
    EXPECT_EQ(Red, 20);
    EXPECT_EQ(Green, 1979);
    EXPECT_EQ(Blue, 20);
    EXPECT_FALSE(SweepUp);
    EXPECT_TRUE(StepUp);
    // Entry 95 was the first one written in the third sweep, when blue had just wrapped to 0, so
    // it keeps 0 although Blue went on to 20. The table holds 6 bits: 1979 % 64 is 59.
    const Emulated::Rgb6& e95 = Emulated::TheVga().ColourTable[95];
    EXPECT_EQ(e95.Red, 20);
    EXPECT_EQ(e95.Green, 1979 % 64);
    EXPECT_EQ(e95.Blue, 0);
    EXPECT_EQ(Emulated::KeystrokesQueued(), 1) << "the key is left unread";
}

TEST_F(Animation, AKeyAlreadyWaitingGivesExactlyOneSweep) {
    Prepare({13, 45, 30, 25}, 0);
    // Pushed after Prepare, which resets the machine. The loop sweeps before it polls, so even a
    // key already waiting allows one sweep.
    ASSERT_TRUE(Emulated::PushKeystroke(0x011B));
    AnimatePalette();
    EXPECT_EQ(Rig::Writes().size(), 21u);
    EXPECT_EQ(Emulated::KeyboardPolls(), 1u);
    EXPECT_EQ(Emulated::KeystrokesQueued(), 1);
}

TEST_F(Animation, TheKeyboardIsPolledOnceAfterEachSweep) {
    for (const uint32_t sweeps : {1u, 2u, 7u}) {
        Prepare({9, 15, 2, 50}, sweeps);
        AnimatePalette();
        EXPECT_EQ(Rig::Writes().size(), 21u * sweeps);
        EXPECT_EQ(Emulated::KeyboardPolls(), sweeps);
        EXPECT_EQ(Emulated::KeystrokesQueued(), 1);
    }
}

// The generator of the run, kept apart from the program's, to say which
// sweep each seed must give.
struct Draws {
    uint32_t state;
    uint16_t Below(uint16_t bound) {
        // Unsigned arithmetic wraps at 2^32, as the generator needs. The draw comes from the upper
        // 16 bits, reduced to 0 to bound - 1, so bound must not be 0.
        state = state * 134775813u + 1u;
        return static_cast<uint16_t>((state >> 16) % bound);
    }
};

TEST_F(Animation, LongRunsFollowTheDrawsAndWriteOnlyTheBarsEntries) {
    constexpr uint32_t SweepCount = 400;
    const Machine::TimeOfDay times[] = {{13, 45, 30, 25}, {0, 0, 0, 0}, {23, 59, 59, 99}, {6, 7, 8, 9}};
    std::set<int> directionDraws, signDraws;
    for (const Machine::TimeOfDay& time : times) {
        SCOPED_TRACE(::testing::Message() << int{time.Hours} << ":" << int{time.Minutes} << ":" << int{time.Seconds}
                                          << "." << int{time.Hundredths});
        Prepare(time, SweepCount);
        uint8_t screen[320 * 200];
        memcpy(screen, Emulated::TheVga().VideoMemory, sizeof screen);
        AnimatePalette();
        const auto& writes = Rig::Writes();
        ASSERT_EQ(writes.size(), 21u * SweepCount);

        // From the low byte up: minutes, hours, hundredths, seconds. 13:45:30.25 gives 0x1E190D2D.
        Draws draws{static_cast<uint32_t>(time.Minutes) | time.Hours << 8 |
                    static_cast<uint32_t>(time.Hundredths) << 16 | static_cast<uint32_t>(time.Seconds) << 24};
        // 2000 in each component is the state before the first sweep; the index is not used.
        ColourWrite before{0, 2000, 2000, 2000};
        for (uint32_t s = 0; s < SweepCount; ++s) {
            // Three draws a sweep, in this order. For 13:45:30.25 the first are 18, 8 and 1: down,
            // since 19 is not below 10; decrease, since 9 is not above 15; and green.
            const uint16_t direction = draws.Below(25), sign = draws.Below(25), channel = draws.Below(3);
            directionDraws.insert(direction);
            signDraws.insert(sign);
            const bool up = 1 + direction<10, increase = 1 + sign> 15;
            const ColourWrite* sweep = &writes[21 * s];
            for (int i = 0; i < 21; ++i) {
                ASSERT_EQ(sweep[i].Index, up ? 75 + i : 95 - i) << "sweep " << s;
                for (const int16_t v : {sweep[i].Red, sweep[i].Green, sweep[i].Blue}) {
                    ASSERT_GE(v, 0);
                    ASSERT_LE(v, 2000);
                }
            }
            // The component the channel names moved one step the drawn way;
            // the other two are as the sweep before left them.
            int16_t* const was[] = {&before.Red, &before.Green, &before.Blue};
            const int16_t now[] = {sweep[0].Red, sweep[0].Green, sweep[0].Blue};
            for (int c = 0; c < 3; ++c) {
                int16_t expected = *was[c];
                if (c == channel)
                    expected = increase ? (expected == 2000 ? 0 : expected + 1) : (expected == 0 ? 2000 : expected - 1);
                ASSERT_EQ(now[c], expected) << "sweep " << s << ", component " << c;
            }
            // The 21st write holds where the sweep ended, which the next one starts from.
            before = sweep[20];
        }
        EXPECT_EQ(memcmp(screen, Emulated::TheVga().VideoMemory, sizeof screen), 0) << "no pixel redrawn";
        const Emulated::Vga& vga = Emulated::TheVga();
        EXPECT_EQ(vga.PaletteRegisters[0], 0);
        for (int e = 0; e < 256; ++e) {
            if (e >= 75 && e <= 95) continue;
            const Emulated::Rgb6& shown = vga.ColourTable[e];
            const Emulated::Rgb6& initial = Emulated::DefaultColourTable[e];
            EXPECT_TRUE(shown.Red == initial.Red && shown.Green == initial.Green && shown.Blue == initial.Blue)
                << "entry " << e;
        }
    }
    // The runs met the draws on both sides of each threshold.
    for (const int d : {8, 9}) EXPECT_TRUE(directionDraws.count(d)) << d;
    // Draw 8 is the last that goes up and 9 the first that goes down; 14 is the last that
    // decreases and 15 the first that increases.
    for (const int d : {14, 15}) EXPECT_TRUE(signDraws.count(d)) << d;
}

}  // namespace
