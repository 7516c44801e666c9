// The real display of the desktop host: an SDL2 window that shows the
// emulated adapter's 256-colour screen, and the window's keyboard.
#pragma once
#include <stdint.h>

#include <vector>

#include "platform/host/scaler.h"
#include "platform/host/vga.h"

struct SDL_Window;

namespace Host::Window {

// True when a real display can be opened (x11, wayland or KMSDRM); SDL's
// offscreen and dummy drivers do not count. Asked once; SDL stays up when a
// display is there.
bool DisplayPresent();

// The 256-colour mode in a full-screen (desktop) window; Close goes back to
// the terminal's text screen.
void Open();
void Close();

// Takes the window's pending events, at most once a millisecond: keystrokes
// into the keyboard buffer, Ctrl+Break into BreakPending, a close request
// ends the run with 255. Then, when the display's refresh is due and the beam
// has completed a frame since the last one shown, shows the newest.
void Service(const Vga& vga);

// The wall time (CLOCK_MONOTONIC, ns) of the next refresh that has a new
// frame to show; UINT64_MAX when there is none.
uint64_t NextRefreshDueNs(const Vga& vga);

// Waits up to ns for the window's events, taking any that arrive.
void WaitForEvents(uint64_t ns);

}  // namespace Host::Window

namespace Host {

// Puts the beam's frames on a window: the 4:3 picture centred, letterboxed in
// black. On X11 with the RENDER and MIT-SHM extensions the rows are scaled
// here at the frame's width (320 pixels by the picture's height) and the X
// server widens them; elsewhere (Wayland, KMSDRM, an X server without them)
// the whole picture is scaled here onto SDL's window surface. Everything runs
// on the thread that owns the window.
class Presenter {
public:
    enum class Route {
        Unattached,
        XRender,  // rows scaled here into shared memory, widened by the X server
        Surface,  // scaled here, onto SDL's window surface
    };

    Presenter();
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // The window to show on (null: none, releasing what the last one held).
    // The X server's route is taken where it is there, unless only the
    // surface is wanted. False when the window can be drawn on neither way.
    bool Attach(SDL_Window* window, Route wanted = Route::XRender);
    // Shows a frame of 400 lines of 320 pixels; null shows black.
    void Present(const uint32_t* frame);
    Route Using() const { return Taken; }

private:
    void PresentOnSurface(const uint32_t* frame);

    SDL_Window* Window = nullptr;
    Route Taken = Route::Unattached;
    // The X server's route: its pictures, pixmaps and shared memory.
    struct ServerSide;
    ServerSide* Server;
    // The surface's route.
    void* Surface = nullptr;  // the surface the letterbox was cleared on, and its size
    int SurfaceWidth = 0, SurfaceHeight = 0;
    Scaler Scale;
    std::vector<uint32_t> Converted;
};

}  // namespace Host
