#include "platform/desktop/monitors.h"

#include <SDL.h>

#include "platform/desktop/window_system.h"

namespace Host {

namespace {

// How far the point lies outside the area, in the squares of pixels.
long long DistanceSquared(const Area& area, int x, int y) {
    const long long dx = x < area.X ? area.X - x : (x >= area.X + area.Width ? x - (area.X + area.Width - 1) : 0);
    const long long dy = y < area.Y ? area.Y - y : (y >= area.Y + area.Height ? y - (area.Y + area.Height - 1) : 0);
    return dx * dx + dy * dy;
}

}  // namespace

int MonitorAt(const MonitorList& monitors, int x, int y) {
    int nearest = -1;
    long long best = 0;
    for (int i = 0; i < monitors.Count; ++i) {
        if (monitors.Each[i].Width <= 0 || monitors.Each[i].Height <= 0) continue;
        const long long distance = DistanceSquared(monitors.Each[i], x, y);
        if (nearest < 0 || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

Placement PlaceFullScreen(const MonitorList& monitors, int x, int y, bool everyMonitor) {
    Placement placement;
    const int at = MonitorAt(monitors, x, y);
    if (at < 0) {
        placement.Picture = {0, 0, 1280, 960};
        return placement;
    }
    placement.Picture = monitors.Each[at];
    placement.Monitor = at;
    if (!everyMonitor) return placement;
    for (int i = 0; i < monitors.Count; ++i)
        if (i != at && monitors.Each[i].Width > 0 && monitors.Each[i].Height > 0)
            placement.Cover[placement.Covers++] = monitors.Each[i];
    return placement;
}

MonitorList Monitors() {
    MonitorList monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count && monitors.Count < MostMonitors; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0) bounds = {};
        monitors.Each[monitors.Count++] = {bounds.x, bounds.y, bounds.w, bounds.h};
    }
    return monitors;
}

Placement PlaceFullScreen(bool everyMonitor) {
    int x = 0, y = 0;
    if (!everyMonitor && !WindowSystem::StartedAt(&x, &y)) x = y = 0;
    return PlaceFullScreen(Monitors(), x, y, everyMonitor);
}

}  // namespace Host
