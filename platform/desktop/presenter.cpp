#include "platform/desktop/presenter.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <iterator>

#include "platform/desktop/routes.h"
#include "platform/desktop/window_system.h"

namespace Host {

namespace {

using Route = Presenter::Route;

constexpr Route AllRoutes[] = {Route::Server, Route::Picture, Route::Surface, Route::Renderer};

// The route named by MORVENTIL_PRESENTER, if any.
Route Named() {
    const char* name = getenv("MORVENTIL_PRESENTER");
    if (name == nullptr || *name == 0) return Route::Unattached;
    for (Route route : AllRoutes)
        if (strcmp(name, Presenter::Name(route)) == 0) return route;
    fprintf(stderr,
            "morventil: MORVENTIL_PRESENTER=%s names no way of presenting (server, picture, surface, renderer)\n",
            name);
    return Route::Unattached;
}

// The way that costs least on this window's display at this size.
Route Cheapest(SDL_Window* window, int width, int height) { return WindowSystem::Cheapest(window, width, height); }

}  // namespace

const char* Presenter::Name(Route route) {
    switch (route) {
        case Route::Server: return "server";
        case Route::Picture: return "picture";
        case Route::Surface: return "surface";
        case Route::Renderer: return "renderer";
        default: return "none";
    }
}

Presenter::Presenter() = default;

Presenter::~Presenter() { Attach(nullptr); }

bool Presenter::Open(Route route) {
    Way.reset();
    Taken = Route::Unattached;
    // The way wanted, then the others in AllRoutes' order: the X routes
    // stand in for each other (each converts for windows the other cannot
    // draw), then SDL's surface, and last its renderer.
    const Route wanted = route;
    // Asked for by name, or as the last way left, even a software
    // rasteriser will do.
    bool softwareToo = !Chosen;
    for (size_t next = 0;;) {
        switch (route) {
            case Route::Server: Way = Routes::Server(Window); break;
            case Route::Picture: Way = Routes::Picture(Window); break;
            case Route::Surface: Way = Routes::Surface(Window); break;
            case Route::Renderer: Way = Routes::Renderer(Window, softwareToo || route != wanted); break;
            default: break;
        }
        if (Way != nullptr) break;
        while (next < std::size(AllRoutes) && AllRoutes[next] == wanted) ++next;
        if (next == std::size(AllRoutes)) {
            // The renderer was the cheapest, on a graphics card there is
            // not (Wayland without one, whose windows have no surface of
            // their own to draw on): on the processor it is the way left.
            if (wanted != Route::Renderer || softwareToo) break;
            softwareToo = true;
            route = Route::Renderer;
            continue;
        }
        route = AllRoutes[next++];
    }
    if (Way == nullptr) return false;
    Way->Seams = Seams;
    Taken = route;
    Holds = 0;
    Whole = true;
    return true;
}

bool Presenter::Attach(SDL_Window* window, Route wanted, Emulated::Scaler::Seams seams) {
    if (Window != nullptr) SDL_DelEventWatch(Watch, this);
    Seams = seams;
    Way.reset();
    Window = window;
    Taken = Route::Unattached;
    if (Window == nullptr) return false;
    if (wanted == Route::Unattached) wanted = Named();
    Chosen = wanted == Route::Unattached;
    SDL_GetWindowSize(Window, &Width, &Height);
    if (!Open(Chosen ? Cheapest(Window, Width, Height) : wanted)) return false;
    // Exposes tell that the window must be drawn again; on a window SDL did
    // not make (a screensaver's) it has not asked for them.
    WindowSystem::AskForExposes(Window);
    SDL_AddEventWatch(Watch, this);
    return true;
}

int Presenter::Watch(void* presenter, SDL_Event* event) {
    auto* self = static_cast<Presenter*>(presenter);
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_EXPOSED && self->Window != nullptr &&
        event->window.windowID == SDL_GetWindowID(self->Window))
        self->Exposed = true;
    return 0;
}

void Presenter::Ready() {
    if (Way != nullptr) Way->Ready();
}

bool Presenter::Stale() const {
    if (Window == nullptr) return false;
    int width = 0, height = 0;
    SDL_GetWindowSize(Window, &width, &height);
    return Exposed || width != Width || height != Height;
}

void Presenter::Present(const uint32_t* frame, uint64_t number, const uint64_t* linesChanged) {
    if (Window == nullptr) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(Window, &width, &height);
    if (width != Width || height != Height) {
        Width = width;
        Height = height;
        // A new size may have a cheaper way.
        if (Chosen) {
            const Route cheapest = Cheapest(Window, Width, Height);
            if (cheapest != Taken && !Open(cheapest)) return;
        }
    }
    if (Way == nullptr) return;
    if (frame == nullptr) {
        // The route's picture still holds the frame before; the window does not.
        Way->Show(nullptr, nullptr, true);
        Exposed = false;
        Whole = true;
        return;
    }
    const bool* changed = nullptr;
    if (number != 0 && linesChanged != nullptr && Holds != 0) {
        for (int line = 0; line < Emulated::Scaler::FrameLines; ++line) Changed[line] = linesChanged[line] > Holds;
        changed = Changed;
    }
    const bool whole = Exposed || Whole;
    Exposed = Whole = false;
    Way->Show(frame, changed, whole);
    Holds = number;
}

}  // namespace Host
