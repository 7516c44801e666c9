// The program's own icon on its windows, the same picture everywhere.
// Implemented by platform/unix/window_icon.cpp (the 64x64 picture the menu's
// icons are cut from at that size, dist/window-icon-64.rgb, compiled in) and
// platform/win/window_icon.cpp (the program's icon group, at the sizes
// Windows shows a window's icons).
#pragma once
#include <SDL.h>

namespace Host {

// Gives the window the icon; a window that cannot take one keeps its own.
void ShowWindowIcon(SDL_Window* window);

}  // namespace Host
