// The ways of putting the beam's frames on the desktop's SDL2 window.
#pragma once
#include <stdint.h>

#include <vector>

#include "platform/emulated/scaler.h"

struct SDL_Window;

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
    Emulated::Scaler Scale;
    std::vector<uint32_t> Converted;
};

}  // namespace Host
