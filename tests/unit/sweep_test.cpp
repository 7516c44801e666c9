// The colour stepper and the sweeps: which entries a sweep writes and in
// what order, the three components each write carries, and the wrap within
// 0 to 2000.
#include <gtest/gtest.h>

#include "platform/emulated/emulated.h"
#include "program/palette/sweeps.h"
#include "program/scene/bars.h"
#include "tests/unit/support.h"

namespace {

class Sweep : public ::testing::Test {
protected:
    void SetUp() override {
        Rig::ResetMachine();
        Rig::StartVgaGraphics();
        BarSteps = 20;
        ColorIndex = 255;
    }
};

int16_t Component(const Rig::ColourWrite& w, int channel) {
    return channel == 1 ? w.Red : channel == 2 ? w.Green : w.Blue;
}

TEST_F(Sweep, EachEntryGetsTheComponentOneStepOnAndTheOtherTwoAsTheyStand) {
    struct Case {
        bool ascending, increase;
        uint8_t channel;
        int16_t red, green, blue;  // before the sweep
        int16_t first, last;       // the stepped component in the first and last write
        int16_t barSteps = 20;
        int16_t from = 75, to = 95;  // the first and last entry written
    };
    const Case cases[] = {
        {true, true, 1, 2000, 2000, 2000, 0, 20},
        {false, false, 2, 2000, 2000, 2000, 1999, 1979, 20, 95, 75},
        {true, false, 3, 2000, 2000, 2000, 1999, 1979},
        {false, false, 2, 5, 3, 7, 2, 1983, 20, 95, 75},         // through 0 to 2000
        {false, true, 1, 1995, 17, 2000, 1996, 15, 20, 95, 75},  // through 2000 to 0
        {true, true, 3, 0, 0, 0, 1, 21},
        // Upwards from 75 to 75 + BarSteps, downwards from the fixed 95 to
        // 95 - BarSteps.
        {true, true, 1, 2000, 2000, 2000, 0, 25, 25, 75, 100},
        {false, false, 3, 2000, 2000, 2000, 1999, 1974, 25, 95, 70},
        {false, true, 2, 9, 9, 9, 10, 10, 0, 95, 95},
    };
    for (const Case& c : cases) {
        SetUp();
        BarSteps = c.barSteps;
        Red = c.red;
        Green = c.green;
        Blue = c.blue;
        SweepPalette(c.ascending, c.increase, c.channel);
        const auto& writes = Rig::Writes();
        const int count = c.barSteps + 1;
        ASSERT_EQ(writes.size(), static_cast<size_t>(count)) << "case " << (&c - cases);
        EXPECT_EQ(writes.front().Index, c.from) << "case " << (&c - cases);
        EXPECT_EQ(writes.back().Index, c.to) << "case " << (&c - cases);
        for (int i = 0; i < count; ++i) {
            const Rig::ColourWrite& w = writes[i];
            SCOPED_TRACE(::testing::Message() << "case " << (&c - cases) << ", write " << i);
            EXPECT_EQ(w.Index, c.ascending ? c.from + i : c.from - i);
            // The two other components as they stood.
            for (int other = 1; other <= 3; ++other) {
                if (other == c.channel) continue;
                EXPECT_EQ(Component(w, other), other == 1 ? c.red : other == 2 ? c.green : c.blue);
            }
            const int16_t value = Component(w, c.channel);
            EXPECT_GE(value, 0);
            EXPECT_LE(value, 2000);
            if (i > 0) {
                const int16_t before = Component(writes[i - 1], c.channel);
                const int16_t next = c.increase ? (before == 2000 ? 0 : before + 1) : (before == 0 ? 2000 : before - 1);
                EXPECT_EQ(value, next);
            }
        }
        EXPECT_EQ(Component(writes.front(), c.channel), c.first);
        EXPECT_EQ(Component(writes.back(), c.channel), c.last);
        const int16_t after = c.channel == 1 ? Red : c.channel == 2 ? Green : Blue;
        EXPECT_EQ(after, c.last) << "the component keeps its last value";
        EXPECT_EQ(ColorIndex, c.to) << "the last entry written";
    }
}

TEST_F(Sweep, TheColourTableShowsEachComponentModulo64) {
    Red = Green = Blue = 2000;
    SweepPalette(true, true, 1);
    const Emulated::Rgb6& first = Emulated::TheVga().ColourTable[75];
    const Emulated::Rgb6& last = Emulated::TheVga().ColourTable[95];
    EXPECT_EQ(first.Red, 0);
    EXPECT_EQ(first.Green, 16);
    EXPECT_EQ(last.Red, 20);
    EXPECT_EQ(last.Blue, 16);
}

TEST_F(Sweep, AChannelOtherThan1To3WritesNothingAndStepsNothing) {
    for (const uint8_t channel : {0, 4, 5, 255}) {
        for (const bool ascending : {true, false}) {
            SetUp();
            Red = 11;
            Green = 22;
            Blue = 33;
            SweepPalette(ascending, true, channel);
            EXPECT_TRUE(Rig::Writes().empty()) << int{channel};
            EXPECT_EQ(Red, 11);
            EXPECT_EQ(Green, 22);
            EXPECT_EQ(Blue, 33);
            EXPECT_EQ(ColorIndex, ascending ? 95 : 75) << int{channel};
        }
    }
}

}  // namespace
