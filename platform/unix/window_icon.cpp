// The program's icon on its window on Unix (window_icon.h): the 64x64
// picture, compiled in, through SDL.
#include "platform/desktop/window_icon.h"

#include <stdint.h>

namespace {

constexpr int WindowIconSize = 64;  // pixels across and down

// The rows, top row first, each pixel 8-bit red, green, blue.
const uint8_t IconPixels[WindowIconSize][WindowIconSize * 3] = {
#include "window_icon.inc"
};

}  // namespace

namespace Host {

void ShowWindowIcon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(&IconPixels[0][0]), WindowIconSize,
                                                           WindowIconSize, 24, WindowIconSize * 3,
                                                           SDL_PIXELFORMAT_RGB24);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace Host
