// Where a full-screen run goes on desktops of made-up monitors: the picture
// on the monitor it was started from (or, covering every monitor, the one at
// 0, 0), the others covered black only when every monitor is to be.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/desktop/monitors.h"

namespace {

using Host::Area;

Host::MonitorList List(std::initializer_list<Area> areas) {
    Host::MonitorList list;
    for (const Area& area : areas) list.Each[list.Count++] = area;
    return list;
}

constexpr Area Left{0, 0, 1920, 1080}, Right{1920, 0, 1280, 1024}, Above{0, -1200, 1600, 1200},
    Before{-1024, 200, 1024, 768};

struct Case {
    const char* What;
    Host::MonitorList Monitors;
    int X, Y;           // where it was started from
    int Picture;        // the monitor of the picture, of the list
    bool EveryMonitor;  // the saver's /s
};

TEST(Monitors, PictureOnTheMonitorStartedFromAndCoversOnTheRest) {
    const Case cases[] = {
        {"one monitor", List({Left}), 100, 100, 0, false},
        {"one monitor, covered", List({Left}), 100, 100, 0, true},
        {"started on the right", List({Left, Right}), 2500, 500, 1, false},
        {"started on the left", List({Left, Right}), 10, 10, 0, false},
        {"a monitor left of the primary, at negative x", List({Left, Before}), -500, 400, 1, false},
        {"a monitor above", List({Left, Above}), 800, -10, 1, false},
        {"in the gap beside a lower monitor: the nearest", List({Left, Right}), 3000, 1050, 1, false},
        {"outside every monitor: the nearest", List({Left, Before}), -5000, 0, 1, false},
        {"every monitor: the picture at 0, 0", List({Right, Left, Before, Above}), 0, 0, 1, true},
        {"a monitor of no size is none", List({Area{}, Right}), 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const Host::Placement placement = Host::PlaceFullScreen(c.Monitors, c.X, c.Y, c.EveryMonitor);
        EXPECT_EQ(placement.Monitor, c.Picture);
        EXPECT_EQ(placement.Picture, c.Monitors.Each[c.Picture]);
        // Each other monitor of a size covered, once; none unless asked.
        std::vector<Area> expected;
        if (c.EveryMonitor)
            for (int i = 0; i < c.Monitors.Count; ++i)
                if (i != c.Picture && c.Monitors.Each[i].Width > 0) expected.push_back(c.Monitors.Each[i]);
        EXPECT_EQ(std::vector<Area>(placement.Cover, placement.Cover + placement.Covers), expected);
    }
}

TEST(Monitors, NoneKnownIsOneOfTheFallbackSize) {
    const Host::Placement placement = Host::PlaceFullScreen(Host::MonitorList{}, 0, 0, true);
    EXPECT_EQ(placement.Picture, (Area{0, 0, 1280, 960}));
    EXPECT_EQ(placement.Covers, 0);
    EXPECT_EQ(Host::MonitorAt(Host::MonitorList{}, 0, 0), -1);
}

}  // namespace
