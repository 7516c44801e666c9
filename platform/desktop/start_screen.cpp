#include "platform/desktop/start_screen.h"

#include <SDL.h>

#include <algorithm>

#include "platform/desktop/host.h"
#include "platform/desktop/monitors.h"
#include "platform/desktop/window_icon.h"
#include "platform/desktop/window_system.h"
#include "platform/emulated/target.h"
#include "platform/emulated/warning_screen.h"
#include "program/library/machine.h"
#include "program/library/runtime.h"

namespace Host {

namespace {

// How often the wait for a key asks whether the window is still there.
constexpr int WindowCheckMs = 250;

constexpr int Width = Emulated::TextScreenWidth, Height = Emulated::TextScreenHeight;  // 720 x 400 dots

struct Screen {
    uint32_t Dots[Width * Height];
};

Screen TheScreen;

void Compose() {
    static const Emulated::WarningControl controls[] = {
        {"G, Enter, Space", "start the gentle view"},
        {"F", "start the full effect"},
        {"Esc", "leave without starting"},
    };
    Emulated::DrawWarningScreen(controls, 3, "Once it runs, any key ends it.", TheScreen.Dots);
}

// On a window of a colormap's cells, the text screen drawn as cells, each
// dot repeated (SDL scales no cells): the window's palette holds its few
// colours (of the text mode's sixteen).
void DrawCells(SDL_Window* window, SDL_Surface* surface, const SDL_Rect& place) {
    SDL_Palette* palette = surface->format->palette;
    static uint8_t cells[Width * Height];
    SDL_Color colours[256];
    int count = 0;
    for (int d = 0; d < Width * Height; ++d) {
        const uint32_t dot = TheScreen.Dots[d];
        const SDL_Color c{static_cast<Uint8>(dot >> 16), static_cast<Uint8>(dot >> 8), static_cast<Uint8>(dot), 255};
        int i = 0;
        while (i < count && !(colours[i].r == c.r && colours[i].g == c.g && colours[i].b == c.b)) ++i;
        if (i == count && count < palette->ncolors) colours[count++] = c;
        cells[d] = static_cast<uint8_t>(std::min(i, count - 1));
    }
    SDL_SetPaletteColors(palette, colours, 0, count);
    WindowSystem::ShowPalette(window, palette);
    // The background is the first dot's colour: black.
    SDL_FillRect(surface, nullptr, 0);
    for (int y = 0; y < place.h; ++y) {
        const uint8_t* from = cells + (y * Height / place.h) * Width;
        uint8_t* to = static_cast<uint8_t*>(surface->pixels) + (place.y + y) * surface->pitch + place.x;
        for (int x = 0; x < place.w; ++x) to[x] = from[x * Width / place.w];
    }
}

// The text screen at 4:3 in the window, as large as fits, on black.
void Show(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    const int w = std::min(surface->w, surface->h * 4 / 3), h = std::min(surface->h, surface->w * 3 / 4);
    SDL_Rect place{(surface->w - w) / 2, (surface->h - h) / 2, w, h};
    if (surface->format->palette != nullptr && surface->format->BytesPerPixel == 1) {
        DrawCells(window, surface, place);
    } else {
        SDL_Surface* text = SDL_CreateRGBSurfaceWithFormatFrom(TheScreen.Dots, Width, Height, 32, Width * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (text == nullptr) return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_BlitScaled(text, nullptr, surface, &place);
        SDL_FreeSurface(text);
    }
    SDL_UpdateWindowSurface(window);
}

bool NoSurfaceOfItsOwn() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (SDL_strcasecmp(driver, "wayland") == 0 || SDL_strcasecmp(driver, "KMSDRM") == 0);
}

// The choice a key makes, if any (Alt+Enter is the window's own key). The
// keys a hand presses without thinking, Enter and Space, start the gentle
// view; only the one key the screen names for it starts the full effect,
// and only on its own: Ctrl+F, Alt+F or Super+F (a search, a menu, a
// shortcut of the desktop's) chooses nothing.
bool Choose(const SDL_Keysym& key, StartChoice* choice) {
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            if ((key.mod & KMOD_ALT) != 0) return false;
            *choice = StartChoice::Gentle;
            return true;
        case SDLK_g: *choice = StartChoice::Gentle; return true;
        case SDLK_f:
            if ((key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
            *choice = StartChoice::Full;
            return true;
        case SDLK_ESCAPE: *choice = StartChoice::Leave; return true;
        default: return false;
    }
}

// On a screen too small for the usual window, the window and the frame the
// window manager gives it moved inside the usable area, wherever the window
// manager first put it.
void KeepInside(SDL_Window* window, const SDL_Rect& usable) {
    int top = 0, left = 0, bottom = 0, right = 0, x = 0, y = 0, width = 0, height = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    const int insideX = std::max(usable.x + left, std::min(x, usable.x + usable.w - width - right));
    const int insideY = std::max(usable.y + top, std::min(y, usable.y + usable.h - height - bottom));
    if (insideX != x || insideY != y) SDL_SetWindowPosition(window, insideX, insideY);
}

}  // namespace

StartChoice ShowStartScreen() {
    // On Wayland, SDL 2.26 with libdecor (decorations drawn by the client)
    // ends the process with SIGSEGV on the first events after a window is
    // destroyed and the next made, which is what the start screen does
    // before the run (seen under weston). Without it a compositor draws the
    // decorations where it offers to, and windows elsewhere have none.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    if (!Emulated::Target::Present()) return StartChoice::NoDisplay;
    // Ctrl-C and SIGTERM end it as they end the run, with 255.
    Machine::TakeOverHandlers();
    // On the monitor it was started from, as the run's window.
    const int display = PlaceFullScreen(false).Monitor;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
        desktop.w = 1280;
        desktop.h = 960;
    }
    // A window the size of the run's own when it leaves full screen: the
    // largest whole multiple of 320 x 240 in about 80 % of the display; on a
    // screen too small for 320 x 240 (less the usual frame), the largest
    // 4:3 size that fits, so that no part of the warning is off the screen.
    const int multiple = std::max(1, std::min(desktop.w * 4 / 5 / 320, desktop.h * 4 / 5 / 240));
    SDL_Rect usable{0, 0, desktop.w, desktop.h};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = {0, 0, desktop.w, desktop.h};
    // The usual frame: its top, and its sides and bottom.
    constexpr int FrameTop = 32, FrameSide = 4;
    const int roomWidth = std::max(4, usable.w - 2 * FrameSide);
    const int roomHeight = std::max(3, usable.h - FrameTop - FrameSide);
    int width = 320 * multiple, height = 240 * multiple;
    int x = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)), y = x;
    const bool small = width > roomWidth || height > roomHeight;
    if (small) {
        width = std::max(4, std::min(roomWidth, roomHeight * 4 / 3)) / 4 * 4;
        height = width / 4 * 3;
        x = usable.x + FrameSide + (roomWidth - width) / 2;
        y = usable.y + FrameTop + (roomHeight - height) / 2;
    }
    // Its surface goes straight to the display where the window has one of
    // its own (X11, Windows), as the run's does. Wayland and KMSDRM windows
    // have none: there SDL makes it of a texture, or the screen would never
    // show.
    if (!NoSurfaceOfItsOwn()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("Morventil (start screen)", x, y, width, height, SDL_WINDOW_RESIZABLE);
    // No window, no warning: nothing is started.
    if (window == nullptr) return StartChoice::Failed;
    SDL_SetWindowMinimumSize(window, std::min(320, width), std::min(240, height));
    ShowWindowIcon(window);
    // The keys are its choice: it asks for the focus.
    SDL_RaiseWindow(window);
    // Its display going away ends the program as it ends the run.
    WindowSystem::WaitOn(window);
    Compose();
    Show(window);
    StartChoice choice = StartChoice::Leave;
    for (bool chosen = false; !chosen;) {
        // The window destroyed from outside sends no event of its own: the
        // drawing on it fails (a window event draws it again), and the wait
        // wakes now and then to ask. It ends the program as it ends the run.
        SDL_Event event;
        const bool taken = SDL_WaitEventTimeout(&event, WindowCheckMs) != 0;
        if (WindowSystem::WindowGone(window)) HaltProgram(Bound().EndedFromOutside);
        if (!taken) continue;
        if (event.type == SDL_QUIT) chosen = true;  // the window closed: Leave
        if (event.type == SDL_KEYDOWN && !event.key.repeat) chosen = Choose(event.key.keysym, &choice);
        if (event.type == SDL_WINDOWEVENT) {
            if (small) KeepInside(window, usable);
            Show(window);
        }
    }
    WindowSystem::WaitOn(nullptr);
    SDL_DestroyWindow(window);
    Machine::RestoreHandlers();
    // The key that chose is the start screen's, not a keystroke of the run.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return choice;
}

}  // namespace Host
