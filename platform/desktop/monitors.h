// The desktop's monitors and where a full-screen run goes on them: the
// picture on one monitor, and where every monitor is to be covered (the
// Windows screensaver's /s), each of the others black.
#pragma once

namespace Host {

struct Area {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const Area&) const = default;
};

constexpr int MostMonitors = 16;

struct MonitorList {
    int Count = 0;
    Area Each[MostMonitors];
};

struct Placement {
    Area Picture;     // the picture's window
    int Monitor = 0;  // the monitor it is on: its index in the list
    int Covers = 0;   // the black windows over the other monitors
    Area Cover[MostMonitors];
};

// The index of the monitor holding the point, else of the one nearest to
// it; -1 when there is none. Monitors of no size are none.
int MonitorAt(const MonitorList& monitors, int x, int y);

// The picture on the monitor at the point (x, y), the whole of it; with
// everyMonitor each of the others covered. An empty list is one monitor
// of 1280 x 960 at 0, 0.
Placement PlaceFullScreen(const MonitorList& monitors, int x, int y, bool everyMonitor);

// The monitors as SDL's video knows them: its displays, by their index
// (one whose bounds it cannot tell of no size).
MonitorList Monitors();

// The same for this desktop: the monitor the program was started from, where
// the window system tells (WindowSystem::StartedAt), else the one at 0, 0;
// covering every monitor, the one at 0, 0 (on Windows the primary).
Placement PlaceFullScreen(bool everyMonitor);

}  // namespace Host
