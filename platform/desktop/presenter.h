// The beam's frames on the desktop's SDL2 window: the 4:3 picture centred,
// letterboxed in black and scaled crisply (each axis to the nearest whole
// multiple, then smoothly to the picture's size), by one of four routes. The
// route is the one that costs least on that window, the display server's work
// counted (WindowSystem::Cheapest; docs/how-it-works.md#showing-frames),
// unless Attach or MORVENTIL_PRESENTER names one. Only what changed is drawn
// again. Everything runs on the thread that owns the window.
#pragma once
#include <stdint.h>

#include <memory>

#include "platform/emulated/scaler.h"

struct SDL_Window;
union SDL_Event;

namespace Host {

namespace Routes {
class Way;
}

class Presenter {
public:
    enum class Route {
        Unattached,
        Server,    // X11: rows scaled here at the frame's width, widened by the X server (RENDER)
        Picture,   // X11: the picture scaled here into shared memory, copied by the X server
        Surface,   // the picture scaled here onto SDL's window surface
        Renderer,  // SDL's renderer scales it on the graphics card
    };
    static const char* Name(Route route);

    Presenter();
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // The window to show on (null: none, releasing what the last one held).
    // Unattached: the way that costs least there, chosen again when the
    // window's size changes; another route: that one, where it can be had.
    // Where a route cannot be had the others are tried in the order Server,
    // Picture, Surface, Renderer: Server converts for a window of any depth
    // of red, green and blue bits (RENDER), Picture for those of 32-bit
    // pixels (24 and 30 bits) and a colormap's 8 bits, Surface and Renderer
    // for those SDL knows (15 to 32 bits). False when the window can be
    // drawn on no way at all. seams: how the picture is scaled where this
    // process scales it (scaler.h).
    bool Attach(SDL_Window* window, Route wanted = Route::Unattached,
                Emulated::Scaler::Seams seams = Emulated::Scaler::Seams::Blended);
    Route Using() const { return Taken; }

    // Shows a frame of 400 lines of 320 pixels; null shows black. number is
    // the beam's count of completed frames for it and linesChanged the
    // beam's record of when each line last changed (Vga::BeamLinesChanged):
    // with both, only what changed since the frame shown before is drawn.
    void Present(const uint32_t* frame, uint64_t number = 0, const uint64_t* linesChanged = nullptr);
    // The window must be drawn again (it was exposed, or resized) though no
    // new frame has come.
    bool Stale() const;
    // Gets ready for the first frame what would otherwise hold it up (the
    // route's memory); for when the program waits anyway.
    void Ready();

private:
    bool Open(Route route);
    static int Watch(void* presenter, SDL_Event* event);

    SDL_Window* Window = nullptr;
    Route Taken = Route::Unattached;
    bool Chosen = false;  // the route is the cheapest, chosen again at a new size
    Emulated::Scaler::Seams Seams = Emulated::Scaler::Seams::Blended;
    std::unique_ptr<Routes::Way> Way;
    int Width = 0, Height = 0;  // the window's size when last shown
    uint64_t Holds = 0;         // the frame the route's picture holds (0: none)
    bool Exposed = false;       // the window was exposed: its contents must be put again
    bool Whole = false;         // the window does not show the route's picture: put it whole
    bool Changed[Emulated::Scaler::FrameLines];
};

}  // namespace Host
