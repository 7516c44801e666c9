// How often the display refreshes, on Windows (refresh_rate.h): as the
// display's mode reports it, in whole hertz; nothing is measured.
#include "platform/desktop/refresh_rate.h"

#include <SDL.h>

namespace Host {

struct RefreshRate::Measurement {};

uint64_t RefreshRate::Reported(SDL_Window* window) {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 && mode.refresh_rate > 0)
        return 1000000000ull / static_cast<uint64_t>(mode.refresh_rate);
    return 0;
}

uint64_t RefreshRate::Measured() { return 0; }

void RefreshRate::Stop() {}

}  // namespace Host
