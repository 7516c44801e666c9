// The presenter's ways of putting frames on a window, one file each:
// route_surface.cpp and route_renderer.cpp here (SDL's), route_server.cpp and
// route_picture.cpp in platform/unix/ (X11's; on Windows those two give no
// way, platform/win/window_system.cpp).
#pragma once
#include <stdint.h>

#include <memory>

#include "platform/emulated/scaler.h"

struct SDL_Window;

namespace Host::Routes {

class Way {
public:
    virtual ~Way() = default;
    // Shows frame (null: black) on the window at its present size. changed
    // (one flag a line, or null for all) tells the lines that differ from
    // the frame the way's picture holds; after a resize the way draws
    // everything itself. exposed: the window's contents were lost (an
    // expose, black shown, a new route) and are put whole, letterbox too.
    virtual void Show(const uint32_t* frame, const bool* changed, bool exposed) = 0;
    // Gets ready what the first Show would otherwise wait for.
    virtual void Ready() {}
    // How the way's own scaling makes the picture's seams (set before the
    // first Show; the server's and the graphics card's scaling blend).
    Emulated::Scaler::Seams Seams = Emulated::Scaler::Seams::Blended;
};

// X11 with RENDER and MIT-SHM: rows scaled here at the frame's width, the
// server widens them.
std::unique_ptr<Way> Server(SDL_Window* window);
// X11 with MIT-SHM: the whole picture scaled here, the server copies it.
std::unique_ptr<Way> Picture(SDL_Window* window);
// SDL's window surface, the whole picture scaled here.
std::unique_ptr<Way> Surface(SDL_Window* window);
// SDL's renderer on a graphics card (softwareToo: on a software rasteriser
// as well).
std::unique_ptr<Way> Renderer(SDL_Window* window, bool softwareToo);

}  // namespace Host::Routes
