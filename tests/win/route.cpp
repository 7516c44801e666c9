// morventil-route: the way of presenting the program chooses for a window on
// this display, and whether choosing it drew with the graphics card's
// interfaces (a renderer made and thrown away), one line:
//   ROUTE untouched|touched
// Exits 1 when SDL's video or the window cannot be had.
#include <SDL.h>
#include <stdio.h>
#include <windows.h>

#include "platform/desktop/presenter.h"

int main(int, char**) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "morventil-route: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("route", 0, 0, 640, 480, SDL_WINDOW_BORDERLESS);
    if (window == nullptr) {
        fprintf(stderr, "morventil-route: %s\n", SDL_GetError());
        return 1;
    }
    Host::Presenter shows;
    const bool attached = shows.Attach(window);
    // A Direct3D 9 device holds d3d9.dll; under Wine it draws through
    // OpenGL, whose opengl32.dll stays loaded after the device is gone.
    const bool touched = GetModuleHandleW(L"d3d9.dll") != nullptr || GetModuleHandleW(L"opengl32.dll") != nullptr;
    printf("%s %s\n", attached ? Host::Presenter::Name(shows.Using()) : "none", touched ? "touched" : "untouched");
    shows.Attach(nullptr);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
