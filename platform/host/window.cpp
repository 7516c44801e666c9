// The desktop's display for the emulated PC: an SDL2 window, full screen,
// that shows the beam's frames through the presenter, and the window's
// keyboard.
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "platform/emulated/target.h"
#include "platform/emulated/emulated.h"
#include "platform/host/presenter.h"
#include "platform/runtime.h"

namespace Emulated::Target {

namespace {

using Host::Presenter;

enum class Probe { NotAsked, Present, Absent };
Probe DisplayProbe = Probe::NotAsked;

SDL_Window* TheWindow = nullptr;
Presenter ThePresenter;
uint64_t NextRefreshNs = 0;
uint64_t NextPumpNs = 0;
uint64_t ShownFrame = 0;
// The window's events are taken at most once a millisecond: often enough for
// a key to be seen at once, rarely enough to cost nothing.
constexpr uint64_t PumpIntervalNs = 1000000;
// The display's refresh; SDL reports none under Xvfb.
uint64_t RefreshIntervalNs = 1000000000ull / 60;

// Keys a PC keyboard never puts in its buffer: the shift, control, alt and
// lock keys alone, and the keys the BIOS handles itself.
bool IsKeystroke(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
        case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE:
        case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
        case SDLK_PAUSE: case SDLK_PRINTSCREEN: case SDLK_SYSREQ:
            return false;
        default:
            return true;
    }
}

void Take(const SDL_Event& event) {
    if (event.type == SDL_QUIT) HaltProgram(255);
    if (event.type != SDL_KEYDOWN) return;
    const SDL_Keysym& key = event.key.keysym;
    if (key.sym == SDLK_PAUSE && (key.mod & KMOD_CTRL)) {
        // Ctrl+Break: the BIOS empties the buffer and calls the break handler.
        ClearKeystrokes();
        BreakPending = true;
        return;
    }
    if (!IsKeystroke(key)) return;
    const uint16_t ascii = (key.sym > 0 && key.sym < 128) ? static_cast<uint16_t>(key.sym) : 0;
    PushKeystroke(static_cast<uint16_t>((key.scancode & 0xFF) << 8 | ascii));
}

void PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Take(event);
}

// Whether a window manager looks after the display. On X11 one announces
// itself on the root window (_NET_SUPPORTING_WM_CHECK); the other displays
// SDL drives (Wayland, KMSDRM) always place full-screen windows themselves.
bool WindowManagerRunning() {
    if (strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return true;
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return false;
    bool running = false;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success) {
            running = type == XA_WINDOW && count == 1;
            if (data != nullptr) XFree(data);
        }
    }
    XCloseDisplay(x);
    return running;
}

}  // namespace

bool Present() {
    if (DisplayProbe == Probe::NotAsked) {
        DisplayProbe = Probe::Absent;
        // The run's own handlers stay in charge of SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Only the drivers of a real display are tried, never SDL's offscreen
        // or dummy ones. Wayland is tried only where a session has its runtime
        // directory, which its client library otherwise complains about.
        if (SDL_Init(0) == 0) {
            const char* const drivers[] = {"x11", "wayland", "KMSDRM"};
            for (const char* driver : drivers) {
                if (strcmp(driver, "wayland") == 0 && getenv("XDG_RUNTIME_DIR") == nullptr) continue;
                if (SDL_VideoInit(driver) == 0) {
                    DisplayProbe = Probe::Present;
                    break;
                }
            }
            if (DisplayProbe == Probe::Absent) SDL_Quit();
        }
    }
    return DisplayProbe == Probe::Present;
}

void Open() {
    if (TheWindow != nullptr || !Present()) return;
    // The window's own surface goes straight to the display (XShm on X11);
    // SDL would otherwise route it through an OpenGL texture, which without
    // a graphics card is a software rasteriser costing more than the picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Full screen at the desktop's own size. Under a window manager that is
    // SDL's desktop full screen. A bare X server (Xvfb) has no window manager
    // to grant it, and SDL would wait 100 ms for the answer on opening and on
    // closing; there a borderless window of the screen's size is the same
    // picture at once.
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
        desktop.w = 1280;
        desktop.h = 960;
    }
    Uint32 flags = SDL_WINDOW_BORDERLESS;
    if (WindowManagerRunning()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    TheWindow = SDL_CreateWindow("Morventil", 0, 0, desktop.w, desktop.h, flags);
    if (TheWindow == nullptr) return;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(TheWindow), &mode) == 0 &&
        mode.refresh_rate > 0)
        RefreshIntervalNs = 1000000000ull / static_cast<uint64_t>(mode.refresh_rate);
    // Black until the beam completes its first frame.
    ThePresenter.Attach(TheWindow);
    ThePresenter.Present(nullptr);
    ShownFrame = 0;
    NextRefreshNs = WallNs() + RefreshIntervalNs;
    NextPumpNs = 0;
}

void Close() {
    if (TheWindow == nullptr) return;
    ThePresenter.Attach(nullptr);
    SDL_DestroyWindow(TheWindow);
    TheWindow = nullptr;
    SDL_PumpEvents();
}

uint64_t WallNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

void Service(const Vga& vga) {
    if (TheWindow == nullptr) return;
    const uint64_t now = WallNs();
    if (now >= NextPumpNs) {
        NextPumpNs = now + PumpIntervalNs;
        PumpEvents();
    }
    if (now >= NextRefreshNs && vga.FramesCompleted() != ShownFrame) {
        ThePresenter.Present(vga.CompletedFrame());
        ShownFrame = vga.FramesCompleted();
        // The next refresh in the display's rhythm; after a stall, from now.
        NextRefreshNs += RefreshIntervalNs;
        if (NextRefreshNs <= now) NextRefreshNs = now + RefreshIntervalNs;
    }
}

uint64_t NextRefreshDueNs(const Vga& vga) {
    // A refresh with no new frame to show waits for the beam, not the clock.
    if (TheWindow == nullptr || vga.FramesCompleted() == ShownFrame) return UINT64_MAX;
    return NextRefreshNs;
}

void WaitForEvents(uint64_t ns) {
    if (TheWindow == nullptr) return;
    // SDL waits on the display's connection, so a key wakes the wait at
    // once; waits shorter than SDL's millisecond are slept out instead.
    const int ms = static_cast<int>(ns / 1000000);
    SDL_Event event;
    if (ms > 0) {
        if (SDL_WaitEventTimeout(&event, ms)) {
            Take(event);
            PumpEvents();
        }
        // The wait watched the display's connection until now: the next
        // poll need not look again for a millisecond.
        NextPumpNs = WallNs() + PumpIntervalNs;
    } else {
        const timespec t{0, static_cast<long>(ns)};
        nanosleep(&t, nullptr);
    }
}

}  // namespace Emulated::Target
