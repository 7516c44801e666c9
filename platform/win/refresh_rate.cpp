// How often the display refreshes, on Windows (refresh_rate.h): the exact
// rate of the monitor showing the window, as the display configuration
// gives it (a fraction: 59.94 Hz is 60000/1001), else the display mode's
// whole hertz (which says 59 or 60 for 59.94); nothing is measured.
#include "platform/desktop/refresh_rate.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wchar.h>
#include <windows.h>

#include <cmath>
#include <vector>

namespace Host {

namespace {

// Intervals outside these bounds are no display's refresh.
constexpr double ShortestNs = 1e9 / 500, LongestNs = 1e9 / 20;

// The refresh of the display configuration's active path whose source is
// the monitor the window is on, in nanoseconds; 0 when not known.
uint64_t ConfiguredInterval(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return 0;
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(info.info.win.window, MONITOR_DEFAULTTONEAREST), &monitor)) return 0;
    UINT32 pathCount = 0, modeCount = 0;
    if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &pathCount, &modeCount) != ERROR_SUCCESS) return 0;
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(pathCount);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(modeCount);
    if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &pathCount, paths.data(), &modeCount, modes.data(), nullptr) !=
        ERROR_SUCCESS)
        return 0;
    for (UINT32 i = 0; i < pathCount; ++i) {
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
        source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
        source.header.size = sizeof source;
        source.header.adapterId = paths[i].sourceInfo.adapterId;
        source.header.id = paths[i].sourceInfo.id;
        if (DisplayConfigGetDeviceInfo(&source.header) != ERROR_SUCCESS ||
            wcscmp(source.viewGdiDeviceName, monitor.szDevice) != 0)
            continue;
        const DISPLAYCONFIG_RATIONAL rate = paths[i].targetInfo.refreshRate;
        if (rate.Numerator == 0 || rate.Denominator == 0) return 0;
        const double ns = 1e9 * rate.Denominator / rate.Numerator;
        return ns >= ShortestNs && ns <= LongestNs ? static_cast<uint64_t>(std::llround(ns)) : 0;
    }
    return 0;
}

}  // namespace

struct RefreshRate::Measurement {};

uint64_t RefreshRate::Reported(SDL_Window* window) {
    if (const uint64_t exact = ConfiguredInterval(window)) return exact;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 && mode.refresh_rate > 0)
        return 1000000000ull / static_cast<uint64_t>(mode.refresh_rate);
    return 0;
}

uint64_t RefreshRate::Measured() { return 0; }

void RefreshRate::Stop() {}

}  // namespace Host
