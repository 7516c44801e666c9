// The desktop's display for the emulated PC: an SDL2 window that shows the
// beam's frames through the presenter, and the window's keyboard. The window
// is the program's own (full screen, or a window at the press of Alt+Enter or
// F11) or an X window it was given (Host::Bind).
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "platform/desktop/frames.h"
#include "platform/desktop/host.h"
#include "platform/desktop/presenter.h"
#include "platform/desktop/probe.h"
#include "platform/desktop/window_icon.h"
#include "platform/desktop/window_system.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/target.h"
#include "program/library/runtime.h"

namespace Emulated::Target {

namespace {

using Host::Presenter;

enum class Probe { NotAsked, Present, Absent };
Probe DisplayProbe = Probe::NotAsked;
// A window manager looks after the display: full screen is its to grant.
bool Managed = false;
unsigned long XRoot = 0;  // the X screen's root window, found by the probe

SDL_Window* TheWindow = nullptr;
Presenter ThePresenter;
bool FullScreenNow = false;
bool WindowPlaced = false;  // the window has had its start size
SDL_Rect Windowed{};        // where the window was before it went full screen
// A window may be made no smaller than the start size on the smallest screen.
constexpr int WindowedMinimumWidth = 320, WindowedMinimumHeight = 240;

// Back from full screen, the window goes where it was left once the window
// manager has framed it again: SDL places a window by its frame, whose size
// it learns from the window manager only then. Placed at once, a window
// manager that frames full screen with nothing would have it lower and to
// the right by its frame at each round trip. A frame reported again in
// this time (its parts one after the other) places the window again; one
// that reports no frame is waited for no longer.
constexpr uint64_t FrameWaitMs = 500;
struct Frame {
    int Top = 0, Left = 0, Bottom = 0, Right = 0;
    bool operator==(const Frame&) const = default;
};
struct Return {
    bool Due = false;
    SDL_Point At{};
    uint64_t UntilMs = 0;
    bool Placed = false;
    Frame PlacedBy;  // the frame SDL knew when it placed the window
};
Return Back;

void PlaceWhenFramed() {
    if (!Back.Due) return;
    Frame frame;
    if (SDL_GetWindowBordersSize(TheWindow, &frame.Top, &frame.Left, &frame.Bottom, &frame.Right) != 0) frame = {};
    const bool waiting = SDL_GetTicks64() < Back.UntilMs;
    // Placed by the frame known now, or waiting for one.
    if (Back.Placed ? frame == Back.PlacedBy : (frame == Frame{} && waiting)) {
        if (!waiting) Back.Due = false;
        return;
    }
    SDL_SetWindowPosition(TheWindow, Back.At.x, Back.At.y);
    Back.Placed = true;
    Back.PlacedBy = frame;
    if (!waiting) Back.Due = false;
}

[[noreturn]] void EndFromOutside() { HaltProgram(Host::Bound().EndedFromOutside); }

// --- The window --------------------------------------------------------

SDL_DisplayMode DesktopSize() {
    SDL_DisplayMode desktop{};
    const int display = TheWindow != nullptr ? std::max(SDL_GetWindowDisplayIndex(TheWindow), 0) : 0;
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
        desktop.w = 1280;
        desktop.h = 960;
    }
    return desktop;
}

// A window's start size: the largest whole multiple of 320 x 240 that fits
// in about 80 % of the display, centred on it.
SDL_Rect StartPlace(const SDL_DisplayMode& desktop) {
    const int multiple = std::max(1, std::min(desktop.w * 4 / 5 / 320, desktop.h * 4 / 5 / 240));
    return {static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), 320 * multiple,
            240 * multiple};
}

SDL_Window* MakeWindow() {
    const Host::Binding& binding = Host::Bound();
    if (binding.Shows == Host::Screen::Foreign || binding.Shows == Host::Screen::Root) {
        const uintptr_t id = binding.Shows == Host::Screen::Root ? XRoot : binding.Window;
        SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
        // SDL listens to no events of a window it did not make; its size
        // changes are what the picture follows.
        Host::WindowSystem::FollowSize(window);
        return window;
    }
    // Full screen at the desktop's own size. Under a window manager that is
    // SDL's desktop full screen. A bare X server (Xvfb) has no window manager
    // to grant it, and SDL would wait 100 ms for the answer on opening and on
    // closing; there a borderless window of the screen's size is the same
    // picture at once.
    const SDL_DisplayMode desktop = DesktopSize();
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    SDL_Rect place = StartPlace(desktop);
    FullScreenNow = binding.Shows == Host::Screen::FullScreen;
    if (FullScreenNow) {
        flags |= Managed ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_BORDERLESS;
        place = {0, 0, desktop.w, desktop.h};
    }
    WindowPlaced = !FullScreenNow;
    SDL_Window* window = SDL_CreateWindow("Morventil", place.x, place.y, place.w, place.h, flags);
    if (window == nullptr) return nullptr;
    // Full screen is the screen's size, however small.
    if (!FullScreenNow) SDL_SetWindowMinimumSize(window, WindowedMinimumWidth, WindowedMinimumHeight);
    Host::ShowWindowIcon(window);
    if (FullScreenNow) SDL_ShowCursor(SDL_DISABLE);
    return window;
}

// Alt+Enter and F11: full screen to a window and back. The window has the
// usual decorations, its start size the first time and afterwards the size
// and place it was left at.
void SwitchFullScreen() {
    if (Host::Bound().Shows != Host::Screen::FullScreen || TheWindow == nullptr) return;
    const SDL_DisplayMode desktop = DesktopSize();
    if (FullScreenNow) {
        const SDL_Rect place = WindowPlaced ? Windowed : StartPlace(desktop);
        if (Managed) {
            SDL_SetWindowFullscreen(TheWindow, 0);
        } else {
            SDL_SetWindowBordered(TheWindow, SDL_TRUE);
        }
        SDL_SetWindowMinimumSize(TheWindow, WindowedMinimumWidth, WindowedMinimumHeight);
        SDL_SetWindowSize(TheWindow, place.w, place.h);
        Back = {true, {place.x, place.y}, Managed ? SDL_GetTicks64() + FrameWaitMs : 0, false, {}};
        PlaceWhenFramed();
        SDL_ShowCursor(SDL_ENABLE);
        WindowPlaced = true;
    } else {
        SDL_GetWindowPosition(TheWindow, &Windowed.x, &Windowed.y);
        SDL_GetWindowSize(TheWindow, &Windowed.w, &Windowed.h);
        Back.Due = false;
        SDL_SetWindowMinimumSize(TheWindow, 1, 1);
        if (Managed) {
            SDL_SetWindowFullscreen(TheWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowBordered(TheWindow, SDL_FALSE);
            SDL_SetWindowPosition(TheWindow, 0, 0);
            SDL_SetWindowSize(TheWindow, desktop.w, desktop.h);
        }
        SDL_ShowCursor(SDL_DISABLE);
    }
    FullScreenNow = !FullScreenNow;
}

// --- The keyboard ------------------------------------------------------

// Keys a PC keyboard never puts in its buffer: the shift, control, alt and
// lock keys alone, and the keys the BIOS handles itself.
bool IsKeystroke(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
        case SDLK_PAUSE:
        case SDLK_PRINTSCREEN:
        case SDLK_SYSREQ: return false;
        default: return true;
    }
}

// The window's own keys: the desktop's, not the PC's.
bool SwitchesFullScreen(const SDL_Keysym& key) {
    if (key.sym == SDLK_F11) return true;
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
}

// The mouse moved by more than a hand resting on it does, from where it
// first stood, or a key or a button was pressed.
bool Ends(const SDL_Event& event) {
    static bool placed = false;
    static int32_t x = 0, y = 0;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL: return true;
        case SDL_MOUSEMOTION:
            if (!placed) {
                placed = true;
                x = event.motion.x;
                y = event.motion.y;
            }
            return std::abs(event.motion.x - x) + std::abs(event.motion.y - y) > 4;
        default: return false;
    }
}

void Take(const SDL_Event& event) {
    if (event.type == SDL_QUIT) EndFromOutside();
    if (Host::Bound().InputEnds && Ends(event)) EndFromOutside();
    if (event.type != SDL_KEYDOWN || !Host::Bound().Keys) return;
    const SDL_Keysym& key = event.key.keysym;
    if (SwitchesFullScreen(key)) {
        if (!event.key.repeat) SwitchFullScreen();
        return;
    }
    if (Host::WindowSystem::IsCtrlBreak(key)) {
        PressCtrlBreak();
        return;
    }
    if (!IsKeystroke(key)) return;
    const uint16_t ascii = (key.sym > 0 && key.sym < 128) ? static_cast<uint16_t>(key.sym) : 0;
    PushKeystroke(static_cast<uint16_t>((key.scancode & 0xFF) << 8 | ascii));
}

void PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) Take(event);
    PlaceWhenFramed();
    // A request that failed because the window was destroyed from outside.
    if (Host::WindowSystem::WindowGone(TheWindow)) EndFromOutside();
}

}  // namespace

bool Present() {
    if (DisplayProbe != Probe::NotAsked) return DisplayProbe == Probe::Present;
    const Host::DisplayFound found = Host::StartVideo();
    // A window named by its id that is not there is a mistake in the command
    // line, not a missing display: said as such.
    if (found.WindowMissing) Host::NoSuchWindow();
    DisplayProbe = found.Present ? Probe::Present : Probe::Absent;
    Managed = found.WindowManager;
    XRoot = found.Root;
    if (found.X11) Host::WindowSystem::Watch();
    return found.Present;
}

void Open() {
    if (TheWindow != nullptr || !Present()) return;
    // The window's own surface goes straight to the display (XShm on X11);
    // SDL would otherwise route it through an OpenGL texture, which without
    // a graphics card is a software rasteriser costing more than the picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    TheWindow = MakeWindow();
    // Graphics cannot start without the window: the run ends with 1, as any
    // failure to start them does. A window it was given went between the
    // display check and now.
    if (TheWindow == nullptr) {
        if (Host::Bound().Shows == Host::Screen::Foreign) Host::NoSuchWindow();
        Host::CannotStart("cannot open a window");
    }
    // Black until the beam completes its first frame. A window destroyed
    // from outside meanwhile ends the run as it would a moment later. One
    // that no way can draw on (the probe found its visual drawable, the
    // server then refused every way) would stay black for ever: graphics
    // did not start.
    if (!ThePresenter.Attach(TheWindow)) {
        if (Host::WindowSystem::WindowGone(TheWindow)) EndFromOutside();
        Host::CannotStart("no way of drawing on the window");
    }
    ThePresenter.Present(nullptr);
    Host::ShowOn(TheWindow, &ThePresenter);
}

void Close() {
    if (TheWindow == nullptr) return;
    Host::ShowOn(nullptr, nullptr);
    ThePresenter.Attach(nullptr);
    // A window it was given stays; SDL only lets go of it.
    SDL_DestroyWindow(TheWindow);
    TheWindow = nullptr;
    SDL_PumpEvents();
}

}  // namespace Emulated::Target

void Host::TakeEvents() { Emulated::Target::PumpEvents(); }
