// The program's own icon on its window: the 64x64 picture the menu's icons
// are cut from at that size (dist/window-icon-64.rgb), compiled in.
#pragma once
#include <SDL.h>

namespace Host {

constexpr int WindowIconSize = 64;  // pixels across and down

// Gives the window the icon; a window that cannot take one keeps its own.
void ShowWindowIcon(SDL_Window* window);

}  // namespace Host
