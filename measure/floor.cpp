// morventil-floor: the least a program can cost that shows a changing
// picture over the whole screen through SDL2: a full-screen window whose
// own surface, in the window's own pixel format, is filled anew and handed
// to the display once a refresh, with no scaling and no conversion. It
// stands beside the program in measure/measure.sh's --wine comparison, and
// against it in the plain mode (--against): what the program costs above it
// is the program's own doing.
//
//   morventil-floor
//
// The picture is 21 bands of colour down the screen, their colours moving
// each frame; any key, or closing the window, ends it with 0.
#include <SDL.h>
#include <stdint.h>

namespace {

constexpr int Bands = 21;

// The display's refresh, or 60 Hz where the mode does not say.
int RefreshHz(SDL_Window* window) {
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

void Draw(SDL_Surface* surface, uint32_t frame) {
    for (int band = 0; band < Bands; ++band) {
        const uint32_t hue = (band + frame) % Bands;
        const Uint32 colour = SDL_MapRGB(surface->format, static_cast<Uint8>(hue * 12),
                                         static_cast<Uint8>(255 - hue * 12), static_cast<Uint8>(hue * 37));
        const int top = surface->h * band / Bands, bottom = surface->h * (band + 1) / Bands;
        SDL_Rect rows{0, top, surface->w, bottom - top};
        SDL_FillRect(surface, &rows, colour);
    }
}

}  // namespace

int main(int, char**) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("morventil-floor: %s", SDL_GetError());
        return 1;
    }
    // The screen's size from the start: a bare X server (Xvfb) has no window
    // manager to grant full screen, and the window would stay at the size it
    // was made (as the program's own window does, it covers the screen).
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop.w = 640, desktop.h = 480;
    SDL_Window* window = SDL_CreateWindow("Morventil floor", 0, 0, desktop.w, desktop.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (window == nullptr) {
        SDL_Log("morventil-floor: %s", SDL_GetError());
        return 1;
    }
    const Uint64 ticks = SDL_GetPerformanceFrequency() / RefreshHz(window);
    Uint64 due = SDL_GetPerformanceCounter();
    for (uint32_t frame = 0;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT) {
                SDL_DestroyWindow(window);
                SDL_Quit();
                return 0;
            }
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface != nullptr) {
            if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
            Draw(surface, frame);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
            SDL_UpdateWindowSurface(window);
        }
        due += ticks;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / SDL_GetPerformanceFrequency()));
        else due = now;
    }
}
