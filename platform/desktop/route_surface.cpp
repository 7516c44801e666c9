// The whole picture scaled here onto SDL's window surface, which SDL hands
// to the display (shared memory on X11, a shared buffer on Wayland). A new
// surface (after a resize; it may come at the old one's address) gets its
// letterbox once; afterwards only the rows that changed are drawn and shown.
#include <SDL.h>

#include <vector>

#include "platform/desktop/routes.h"
#include "platform/desktop/window_system.h"
#include "platform/emulated/scaler.h"

namespace Host::Routes {

namespace {

using Emulated::FitPicture;
using Emulated::PictureRect;
using Emulated::Scaler;

class SurfaceWay final : public Way {
public:
    explicit SurfaceWay(SDL_Window* window) : Window(window) {}
    void Show(const uint32_t* frame, const bool* changed, bool exposed) override;

private:
    SDL_Window* Window;
    const SDL_Surface* Last = nullptr;  // the surface the letterbox was cleared on, and its size
    int LastWidth = 0, LastHeight = 0;
    Scaler Scale;
    std::vector<uint32_t> Converted;  // the picture, for a surface laid out otherwise
};

void SurfaceWay::Show(const uint32_t* frame, const bool* changed, bool exposed) {
    SDL_Surface* surface = SDL_GetWindowSurface(Window);  // a new one after a resize
    if (surface == nullptr) return;
    const PictureRect picture = FitPicture(surface->w, surface->h);
    const bool fresh = surface != Last || surface->w != LastWidth || surface->h != LastHeight;
    if (fresh || frame == nullptr) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        Last = surface;
        LastWidth = surface->w;
        LastHeight = surface->h;
        Scale.Resize(picture.Width, picture.Height, Seams);
        changed = nullptr;
        exposed = true;
        if (frame == nullptr) {
            // Black now, and the picture drawn whole the next time.
            Last = nullptr;
            SDL_UpdateWindowSurface(Window);
            return;
        }
    }
    const bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    Scaler::Rows rows{0, -1};
    if (direct) {
        uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
        const int pitch = surface->pitch / 4;
        rows = Scale.Draw(frame, pixels + picture.Y * pitch + picture.X, pitch, changed);
    } else {
        // Any other pixel layout: scaled into a buffer of our own, then the
        // rows drawn converted.
        Converted.resize(static_cast<size_t>(picture.Width) * picture.Height);
        rows = Scale.Draw(frame, Converted.data(), picture.Width, changed);
        if (!rows.Empty()) {
            uint8_t* target = static_cast<uint8_t*>(surface->pixels) + (picture.Y + rows.First) * surface->pitch +
                              picture.X * surface->format->BytesPerPixel;
            SDL_ConvertPixels(picture.Width, rows.Last - rows.First + 1, SDL_PIXELFORMAT_ARGB8888,
                              Converted.data() + static_cast<size_t>(rows.First) * picture.Width, picture.Width * 4,
                              surface->format->format, target, surface->pitch);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (exposed || (!rows.Empty() && WindowSystem::SurfaceWhole())) {
        SDL_UpdateWindowSurface(Window);
    } else if (!rows.Empty()) {
        const SDL_Rect rect{picture.X, picture.Y + rows.First, picture.Width, rows.Last - rows.First + 1};
        SDL_UpdateWindowSurfaceRects(Window, &rect, 1);
    }
}

}  // namespace

std::unique_ptr<Way> Surface(SDL_Window* window) {
    // A surface of a colormap's cells, which SDL does not fill with the
    // picture's colours.
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || SDL_ISPIXELFORMAT_INDEXED(surface->format->format)) return nullptr;
    return std::make_unique<SurfaceWay>(window);
}

}  // namespace Host::Routes
