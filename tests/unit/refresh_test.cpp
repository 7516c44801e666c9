// Which of the beam's frames a window shows at the display's refresh: the
// beam's 70.09 frames a second against displays of 50 to 144 Hz, over ten
// seconds of emulated time, with the pacing's waits as the policy asks for
// them.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/desktop/refresh.h"
#include "platform/emulated/vga.h"

namespace {

// The beam completes frame k (1, 2, ...) at k frame times.
constexpr double FrameNs = 1e9 * static_cast<double>(Emulated::DotsPerFrame) / Emulated::DotsPerSecond;
uint64_t FrameDone(uint64_t k) { return static_cast<uint64_t>(k * FrameNs); }

struct Watched {
    std::vector<uint64_t> Shown;  // the frames shown, in order
    std::vector<uint64_t> At;     // when
    int Wakes = 0;
};

// The pacing's loop: wake when the policy says, show what it says is due.
Watched Watch(uint64_t intervalNs, uint64_t seconds) {
    Host::Refresh refresh;
    refresh.Start(intervalNs);
    Watched run;
    uint64_t now = 0, completed = 0, shown = 0;
    while (now < seconds * 1000000000ull) {
        while (FrameDone(completed + 1) <= now) ++completed;
        if (refresh.Due(now, completed != shown)) {
            run.Shown.push_back(completed);
            run.At.push_back(now);
            shown = completed;
            refresh.Shown(now);
        }
        const uint64_t next = refresh.Next(now, completed != shown, FrameDone(completed + 1));
        EXPECT_GT(next, now) << "a wait that does not wait";
        now = std::max(next, now + 1);
        ++run.Wakes;
    }
    return run;
}

TEST(Refresh, EveryFrameFromSeventyHertzTheNewestAtEachRefreshBelow) {
    struct Case {
        double hertz;
        bool everyFrame;
    };
    for (const Case c : {Case{50, false}, Case{59.94, false}, Case{60, false}, Case{69.9, true}, Case{70, true},
                         Case{75, true}, Case{144, true}}) {
        SCOPED_TRACE(::testing::Message() << c.hertz << " Hz");
        const uint64_t interval = static_cast<uint64_t>(1e9 / c.hertz);
        const Watched run = Watch(interval, 10);
        const size_t beamFrames = static_cast<size_t>(10e9 / FrameNs);
        std::set<uint64_t> distinct(run.Shown.begin(), run.Shown.end());
        EXPECT_EQ(distinct.size(), run.Shown.size()) << "a frame shown twice";
        for (size_t i = 1; i < run.Shown.size(); ++i) ASSERT_GT(run.Shown[i], run.Shown[i - 1]);
        if (c.everyFrame) {
            // Each frame as the beam completes it, none left out.
            EXPECT_GE(run.Shown.size() + 1, beamFrames);
            for (size_t i = 0; i < run.Shown.size(); ++i) {
                ASSERT_EQ(run.Shown[i], i + 1);
                ASSERT_EQ(run.At[i], FrameDone(i + 1));
            }
        } else {
            // The first frame as soon as it is there, then one at each
            // refresh, in the display's rhythm from that one, the newest there is.
            EXPECT_NEAR(static_cast<double>(run.Shown.size()), 10 * c.hertz, 1.0);
            for (size_t i = 0; i < run.Shown.size(); ++i) {
                ASSERT_EQ(run.At[i], FrameDone(1) + i * interval);
                ASSERT_LE(FrameDone(run.Shown[i]), run.At[i]);
                ASSERT_GT(FrameDone(run.Shown[i] + 1), run.At[i]);
            }
        }
        // One wake-up for each frame shown, and no more.
        EXPECT_LE(run.Wakes, static_cast<int>(run.Shown.size()) + 2);
    }
}

// After a stall (the process stopped) the next refresh is one from now, not
// a burst of the ones missed; a better figure for the interval keeps the
// rhythm's phase.
TEST(Refresh, AStallRestartsTheRhythmAndANewIntervalKeepsIt) {
    Host::Refresh refresh;
    const uint64_t interval = 1000000000ull / 60;
    refresh.Start(interval);
    EXPECT_FALSE(refresh.Due(0, false));
    EXPECT_TRUE(refresh.Due(0, true));
    refresh.Shown(0);
    EXPECT_FALSE(refresh.Due(interval - 1, true));
    EXPECT_FALSE(refresh.Due(interval, false));
    EXPECT_TRUE(refresh.Due(interval, true));
    refresh.Shown(5 * interval + 7);  // shown late
    EXPECT_EQ(refresh.Next(5 * interval + 7, true, 0), 6 * interval + 7);
    // The beam's next frame comes two and a half refreshes on: it is shown
    // at the first refresh after it is there, never one before.
    EXPECT_EQ(refresh.Next(5 * interval + 7, false, 8 * interval + interval / 2), 9 * interval + 7);
    refresh.Change(20000000);  // 50 Hz after all
    EXPECT_EQ(refresh.Next(5 * interval + 7, true, 0), 5 * interval + 7 + 20000000);
    EXPECT_FALSE(refresh.EveryFrame());
    refresh.Change(1000000000ull / 120);
    EXPECT_TRUE(refresh.EveryFrame());
    EXPECT_EQ(refresh.Next(5 * interval + 7, true, 0), 5 * interval + 7);
}

}  // namespace
