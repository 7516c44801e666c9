// The desktop's display for the emulated PC: an SDL2 window that shows the
// beam's frames through the presenter, and the window's keyboard. The window
// is the program's own (full screen, or a window at the press of Alt+Enter or
// F11) or an X window it was given (Host::Bind).
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "platform/desktop/frames.h"
#include "platform/desktop/host.h"
#include "platform/desktop/monitors.h"
#include "platform/desktop/presenter.h"
#include "platform/desktop/probe.h"
#include "platform/desktop/window_icon.h"
#include "platform/desktop/window_system.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/shown.h"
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
// Black windows over the other monitors, where every one is covered.
SDL_Window* Covers[Host::MostMonitors];
int CoverCount = 0;
// The display the picture's window opens on, by SDL's index.
int StartDisplay = 0;
bool FullScreenNow = false;
bool WindowPlaced = false;  // the window has had its start size
SDL_Rect Windowed{};        // where the window was before it went full screen
// A window may be made no smaller than the start size on the smallest screen
// (or than the whole room there is, on a screen smaller still).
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
Frame Framed;  // the frame the window manager last gave the window
// For a while after the window is placed, or its frame is first reported
// or changes, it is kept inside the screen: the window manager may carry out
// what was asked of it late, one part after the other.
constexpr uint64_t KeepInsideMs = 1000;
uint64_t KeepInsideUntilMs = 0;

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
    if (!(frame == Frame{})) Framed = frame;
    KeepInsideUntilMs = SDL_GetTicks64() + KeepInsideMs;
    if (!waiting) Back.Due = false;
}

[[noreturn]] void EndFromOutside() { HaltProgram(Host::Bound().EndedFromOutside); }

// --- The window --------------------------------------------------------

SDL_DisplayMode DesktopSize() {
    SDL_DisplayMode desktop{};
    const int display = TheWindow != nullptr ? std::max(SDL_GetWindowDisplayIndex(TheWindow), 0) : StartDisplay;
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) {
        desktop.w = 1280;
        desktop.h = 960;
    }
    return desktop;
}

// Where a window's inside may be on the display: its usable area (without
// the panels and docks of the desktop), less the window's frame as the
// window manager last gave it.
// Until a window manager has framed the window once, room is left for a
// frame of the usual size: a window as large as the screen would have its
// frame outside it, and some window managers then keep it there.
constexpr Frame UsualFrame = {32, 4, 4, 4};
SDL_Rect Room(const SDL_DisplayMode& desktop) {
    SDL_Rect usable{};
    const int display = TheWindow != nullptr ? std::max(SDL_GetWindowDisplayIndex(TheWindow), 0) : StartDisplay;
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        usable = {0, 0, desktop.w, desktop.h};
    const Frame frame = Managed && Framed == Frame{} ? UsualFrame : Framed;
    usable.x += frame.Left;
    usable.y += frame.Top;
    usable.w = std::max(1, usable.w - frame.Left - frame.Right);
    usable.h = std::max(1, usable.h - frame.Top - frame.Bottom);
    return usable;
}

// The largest 4:3 size within the room.
SDL_Point FourByThreeIn(const SDL_Rect& room) {
    const int width = std::max(4, std::min(room.w, room.h * 4 / 3));
    return {width / 4 * 4, width / 4 * 3};
}

// A window's start size: the largest whole multiple of 320 x 240 that fits
// in about 80 % of the display, centred on it, and inside the room there is;
// where 320 x 240 itself does not fit, the largest 4:3 size that does,
// centred in the room.
SDL_Rect StartPlace(const SDL_DisplayMode& desktop) {
    const int display = TheWindow != nullptr ? std::max(SDL_GetWindowDisplayIndex(TheWindow), 0) : StartDisplay;
    const SDL_Rect room = Room(desktop);
    int multiple = std::max(1, std::min(desktop.w * 4 / 5 / 320, desktop.h * 4 / 5 / 240));
    while (multiple > 1 && (320 * multiple > room.w || 240 * multiple > room.h)) --multiple;
    if (room.w < WindowedMinimumWidth || room.h < WindowedMinimumHeight) {
        const SDL_Point size = FourByThreeIn(room);
        return {room.x + (room.w - size.x) / 2, room.y + (room.h - size.y) / 2, size.x, size.y};
    }
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    return {centred, centred, 320 * multiple, 240 * multiple};
}

void PaintBlack(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
}

// Each monitor but the picture's covered by a black window of its own,
// above everything, as a screensaver covers the desktop.
void CoverOthers(const Host::Placement& placement) {
    for (int i = 0; i < placement.Covers; ++i) {
        const Host::Area& area = placement.Cover[i];
        SDL_Window* cover = SDL_CreateWindow(
            "Morventil", area.X, area.Y, area.Width, area.Height,
            SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
        if (cover == nullptr) continue;
        Host::ShowWindowIcon(cover);
        PaintBlack(cover);
        Covers[CoverCount++] = cover;
    }
}

// The least size of the window: the start size on the smallest screen, or
// all the room there is on a screen smaller still.
void LimitWindowSize(SDL_Window* window, const SDL_DisplayMode& desktop) {
    const SDL_Rect room = Room(desktop);
    const bool small = room.w < WindowedMinimumWidth || room.h < WindowedMinimumHeight;
    const SDL_Point fits = FourByThreeIn(room);
    SDL_SetWindowMinimumSize(window, small ? fits.x : WindowedMinimumWidth, small ? fits.y : WindowedMinimumHeight);
}

// The window, and its frame where the window manager has reported it,
// inside the room: made smaller (to the largest 4:3 size) where it is
// larger, then, once it is that size, moved where it stands out. The
// picture is scaled to it.
void KeepInside() {
    if (TheWindow == nullptr || FullScreenNow || Back.Due) return;
    // A frame reported late, or a new one, is kept inside for a while again.
    Frame frame;
    if (SDL_GetWindowBordersSize(TheWindow, &frame.Top, &frame.Left, &frame.Bottom, &frame.Right) == 0 &&
        !(frame == Frame{}) && !(frame == Framed)) {
        Framed = frame;
        KeepInsideUntilMs = SDL_GetTicks64() + KeepInsideMs;
    }
    if (SDL_GetTicks64() >= KeepInsideUntilMs) return;
    const SDL_DisplayMode desktop = DesktopSize();
    const SDL_Rect room = Room(desktop);
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(TheWindow, &x, &y);
    SDL_GetWindowSize(TheWindow, &width, &height);
    if (width > room.w || height > room.h) {
        const SDL_Point size = FourByThreeIn(room);
        width = size.x;
        height = size.y;
        LimitWindowSize(TheWindow, desktop);
        SDL_SetWindowSize(TheWindow, width, height);
        return;
    }
    const int left = std::clamp(x, room.x, room.x + room.w - width);
    const int top = std::clamp(y, room.y, room.y + room.h - height);
    if (left == x && top == y) return;
    SDL_SetWindowPosition(TheWindow, left, top);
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
    // The monitor it was started from, or covering every monitor the one
    // at 0, 0 (monitors.h).
    const Host::Placement placement = Host::PlaceFullScreen(binding.EveryMonitor);
    StartDisplay = placement.Monitor;
    if (placement.Covers > 0) {
        // A full-screen window that loses the focus to a cover would be
        // minimised.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        CoverOthers(placement);
    }
    // Full screen at the monitor's own size. Under a window manager that is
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
        place = {placement.Picture.X, placement.Picture.Y, desktop.w, desktop.h};
    }
    WindowPlaced = !FullScreenNow;
    SDL_Window* window = SDL_CreateWindow("Morventil", place.x, place.y, place.w, place.h, flags);
    if (window == nullptr) return nullptr;
    // Full screen is the screen's size, however small.
    if (!FullScreenNow) LimitWindowSize(window, desktop);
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
        FullScreenNow = false;  // from here on the window is kept inside the room
        LimitWindowSize(TheWindow, desktop);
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
            SDL_Rect bounds{0, 0, desktop.w, desktop.h};
            SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(TheWindow), 0), &bounds);
            SDL_SetWindowBordered(TheWindow, SDL_FALSE);
            SDL_SetWindowPosition(TheWindow, bounds.x, bounds.y);
            SDL_SetWindowSize(TheWindow, desktop.w, desktop.h);
        }
        SDL_ShowCursor(SDL_DISABLE);
        FullScreenNow = true;
    }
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
        case SDL_MOUSEMOTION: {
            // On the desktop, not in the window: the pointer may pass from
            // the picture's window to a cover.
            int left = 0, top = 0;
            if (SDL_Window* window = SDL_GetWindowFromID(event.motion.windowID))
                SDL_GetWindowPosition(window, &left, &top);
            const int32_t atX = left + event.motion.x, atY = top + event.motion.y;
            if (!placed) {
                placed = true;
                x = atX;
                y = atY;
            }
            return std::abs(atX - x) + std::abs(atY - y) > 4;
        }
        default: return false;
    }
}

void Take(const SDL_Event& event) {
    if (event.type == SDL_QUIT) EndFromOutside();
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
        for (int i = 0; i < CoverCount; ++i)
            if (SDL_GetWindowID(Covers[i]) == event.window.windowID) PaintBlack(Covers[i]);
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
    KeepInside();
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
        char said[400];
        Host::WhyNoWindow(said, sizeof said);
        Host::CannotStart(said);
    }
    // Black until the beam completes its first frame. A window destroyed
    // from outside meanwhile ends the run as it would a moment later. One
    // that no way can draw on (the probe found its visual drawable, the
    // server then refused every way) would stay black for ever: graphics
    // did not start.
    // The gentle view's picture is scaled with no blends: every pixel shown
    // is one of those whose pace and transitions it keeps.
    const bool gentle = Emulated::Shown().Chosen() == Emulated::View::Gentle;
    if (!ThePresenter.Attach(TheWindow, Presenter::Route::Unattached,
                             gentle ? Emulated::Scaler::Seams::Nearest : Emulated::Scaler::Seams::Blended)) {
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
    for (int i = 0; i < CoverCount; ++i) SDL_DestroyWindow(Covers[i]);
    CoverCount = 0;
    SDL_PumpEvents();
}

}  // namespace Emulated::Target

void Host::TakeEvents() { Emulated::Target::PumpEvents(); }

void Host::WhyNoWindow(char* said, unsigned long room) {
    const char* error = SDL_GetError();
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool graphics = strstr(error, "EGL") != nullptr || strstr(error, "GL") != nullptr;
    if (driver != nullptr && strcmp(driver, "wayland") == 0 && graphics)
        snprintf(said, room,
                 "cannot open a window: Wayland windows need OpenGL through EGL, and there is none that works "
                 "here (%.100s); install the graphics driver's EGL (on Debian libegl-mesa0), or run it on X "
                 "(SDL_VIDEODRIVER=x11)",
                 error);
    else snprintf(said, room, "cannot open a window (%.200s)", error);
}
