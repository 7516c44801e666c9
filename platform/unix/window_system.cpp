// The window system beneath SDL on a Unix desktop: the X server, where the
// window is on one (window_system.h). On Wayland and KMSDRM SDL's own calls
// do it all.
#include "platform/desktop/window_system.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <time.h>

#include <algorithm>

#include "platform/desktop/host.h"
#include "platform/emulated/scaler.h"
#include "platform/unix/x11_image.h"
#include "program/library/runtime.h"

namespace Host::WindowSystem {

namespace {

using Route = Presenter::Route;

// Under Xvfb, which scales on its processor, the server's one nearest pass
// to a picture that is a whole multiple of 320 wide costs the two processes
// together less than this one scaling the picture and the server copying
// it, from this width on (measure/measure.sh --routes; the README's table).
constexpr int ServerScalesFromWidth = 1920;

// Once the run is under way, a request that fails means the window was
// taken away from under it (destroyed from outside): noted here, looked into
// when the events are next taken. Xlib's own handler would print the error
// and end the process with 1.
bool XRequestFailed = false;
int NoteXError(Display*, XErrorEvent*) {
    XRequestFailed = true;
    return 0;
}

Display* Waited = nullptr;  // the X display whose connection the waits watch

// The connection to the X server is gone: the server ended, or killed this
// client. Once a window shows the run or the start screen (its display is
// waited on), the program ends as when the window is closed; before,
// graphics did not start (1, with a line saying so).
// Xlib's own handler would print and end the process with 1.
int XConnectionLost(Display*) {
    if (Waited == nullptr) Host::CannotStart(Host::DisplayLost);
    HaltProgram(Host::Bound().EndedFromOutside);
}

}  // namespace

void Watch() {
    XSetErrorHandler(NoteXError);
    XSetIOErrorHandler(XConnectionLost);
}

bool WindowGone(SDL_Window* window) {
    if (!XRequestFailed || window == nullptr) return false;
    Display* x = nullptr;
    ::Window id = 0;
    XWindowAttributes attributes;
    if (X11::WindowOf(window, &x, &id) && XGetWindowAttributes(x, id, &attributes) == 0) return true;
    XRequestFailed = false;  // the window is there: the failed request was not about it
    return false;
}

// Ctrl+Pause, as X reports it.
// X tells nothing of where a program was started: the monitor at 0, 0.
bool StartedAt(int*, int*) { return false; }

bool IsCtrlBreak(const SDL_Keysym& key) { return key.sym == SDLK_PAUSE && (key.mod & KMOD_CTRL) != 0; }

void FollowSize(SDL_Window* window) {
    Display* x = nullptr;
    ::Window id = 0;
    if (window != nullptr && X11::WindowOf(window, &x, &id)) XSelectInput(x, id, StructureNotifyMask);
}

void AskForExposes(SDL_Window* window) {
    Display* x = nullptr;
    ::Window id = 0;
    XWindowAttributes attributes;
    if (X11::WindowOf(window, &x, &id) && XGetWindowAttributes(x, id, &attributes) &&
        (attributes.your_event_mask & ExposureMask) == 0)
        XSelectInput(x, id, attributes.your_event_mask | ExposureMask);
}

void ShowPalette(SDL_Window* window, const SDL_Palette* palette) {
    Display* x = nullptr;
    ::Window id = 0;
    XWindowAttributes attributes;
    if (palette == nullptr || !X11::WindowOf(window, &x, &id) || !XGetWindowAttributes(x, id, &attributes) ||
        !X11::Colormapped(attributes.visual, attributes.depth))
        return;
    // One colormap, made the first time, for the window that shows it (the
    // start screen's: it goes before the run's window takes the screen).
    static Colormap cells = 0;
    if (cells == 0) cells = XCreateColormap(x, id, attributes.visual, AllocAll);
    XColor colours[256];
    const int count = std::min(palette->ncolors, 256);
    for (int i = 0; i < count; ++i) {
        colours[i].pixel = static_cast<unsigned long>(i);
        colours[i].red = static_cast<unsigned short>(palette->colors[i].r * 257);
        colours[i].green = static_cast<unsigned short>(palette->colors[i].g * 257);
        colours[i].blue = static_cast<unsigned short>(palette->colors[i].b * 257);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(x, cells, colours, count);
    XSetWindowColormap(x, id, cells);
    if (!X11::WindowManagerAnnounced(x, DefaultRootWindow(x))) XInstallColormap(x, cells);
}

Route Cheapest(SDL_Window* window, int width, int height) {
    Display* x = nullptr;
    ::Window id = 0;
    if (!X11::WindowOf(window, &x, &id)) return Route::Renderer;
    if (X11::ServerHasGraphicsCard(x)) return Route::Server;
    // A window of 15 or 16 bits: SDL converts on this side, costing both
    // sides together a fifth of what the server's converting does (Xvfb,
    // measure/measure.sh --routes). One of 30 has its rows converted by
    // the picture route.
    // A window destroyed from outside has no attributes: any route will do,
    // none opens on it.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, id, &attributes)) return Route::Picture;
    if (attributes.depth == 15 || attributes.depth == 16) return Route::Surface;
    // A colormap's: the picture route alone puts cells.
    if (X11::Colormapped(attributes.visual, attributes.depth)) return Route::Picture;
    const Emulated::PictureRect picture = Emulated::FitPicture(std::max(width, 1), std::max(height, 1));
    const bool whole = picture.Width % Emulated::Scaler::FrameWidth == 0;
    return whole && picture.Width >= ServerScalesFromWidth ? Route::Server : Route::Picture;
}

// Every renderer of a Unix desktop is SDL's software one or OpenGL.
bool DrawsInSoftware(SDL_Renderer*) { return false; }

bool SurfaceWhole() { return false; }

void WaitOn(SDL_Window* window) {
    Waited = nullptr;
    ::Window id = 0;
    if (window != nullptr && !X11::WindowOf(window, &Waited, &id)) Waited = nullptr;
}

void WaitForDisplay(uint64_t ns) {
    if (Waited != nullptr) {
        // The X connection itself is watched, to the nanosecond.
        XFlush(Waited);
        if (XEventsQueued(Waited, QueuedAfterReading) == 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            pollfd connection{ConnectionNumber(Waited), POLLIN, 0};
            const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            ppoll(&connection, 1, &t, nullptr);
        }
    } else {
        // SDL waits on the display's connection in whole milliseconds,
        // rounded up so that it never wakes before it is due.
        SDL_WaitEventTimeout(nullptr, static_cast<int>((ns + 999999) / 1000000));
    }
}

}  // namespace Host::WindowSystem
