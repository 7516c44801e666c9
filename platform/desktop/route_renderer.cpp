// SDL's renderer on a graphics card: the frame is a 320 x 400 texture, the
// lines that changed uploaded; the card repeats its pixels into a texture
// of the nearest whole multiple (nearest) and blends that to the picture's
// size (linear), as the CPU scaler does. The card clears and draws the
// whole window for each frame, which costs it next to nothing and is what a
// swapped back buffer needs. On a software rasteriser (llvmpipe and the
// like) all of that would fall to this processor, so the route is not taken
// there unless asked for.
#include <SDL.h>
#include <string.h>

#include <algorithm>

#include "platform/desktop/routes.h"
#include "platform/desktop/window_system.h"
#include "platform/emulated/scaler.h"

namespace Host::Routes {

namespace {

using Emulated::FitPicture;
using Emulated::PictureRect;
using Emulated::Scaler;

// Whether the renderer's OpenGL draws on this processor.
bool SoftwareRasteriser(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || strcmp(info.name, "software") == 0) return true;
    if (strncmp(info.name, "opengl", 6) != 0) return WindowSystem::DrawsInSoftware(renderer);
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = getString != nullptr ? reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */))
                                            : nullptr;
    if (name == nullptr) return true;
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (strstr(name, soft) != nullptr) return true;
    return false;
}

class RendererWay final : public Way {
public:
    bool Open(SDL_Window* window, bool softwareToo);
    ~RendererWay() override;
    void Show(const uint32_t* frame, const bool* changed, bool exposed) override;

private:
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Frame = nullptr;     // 320 x 400, the beam's frame
    SDL_Texture* Multiple = nullptr;  // repeated to the whole multiple
    int OutputWidth = -1, OutputHeight = -1;
    PictureRect Area{};
};

bool RendererWay::Open(SDL_Window* window, bool softwareToo) {
    Window = window;
    Renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (Renderer == nullptr || (!softwareToo && SoftwareRasteriser(Renderer))) return false;
    Frame = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, Scaler::FrameWidth,
                              Scaler::FrameLines);
    if (Frame == nullptr) return false;
    SDL_SetTextureScaleMode(Frame, SDL_ScaleModeNearest);
    return true;
}

RendererWay::~RendererWay() {
    if (Multiple != nullptr) SDL_DestroyTexture(Multiple);
    if (Frame != nullptr) SDL_DestroyTexture(Frame);
    if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
}

void RendererWay::Show(const uint32_t* frame, const bool* changed, bool) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(Renderer, &width, &height);
    if (width != OutputWidth || height != OutputHeight || Multiple == nullptr) {
        OutputWidth = width;
        OutputHeight = height;
        Area = FitPicture(std::max(width, 1), std::max(height, 1));
        if (Multiple != nullptr) SDL_DestroyTexture(Multiple);
        Multiple = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     Scaler::FrameWidth * Scaler::Multiple(Area.Width, Scaler::FrameWidth),
                                     Scaler::FrameLines * Scaler::Multiple(Area.Height, Scaler::FrameLines));
        if (Multiple != nullptr) SDL_SetTextureScaleMode(Multiple, SDL_ScaleModeLinear);
        changed = nullptr;
    }
    if (frame != nullptr && Multiple != nullptr) {
        int first = 0, last = Scaler::FrameLines - 1;
        if (changed != nullptr) {
            while (first <= last && !changed[first]) ++first;
            while (last >= first && !changed[last]) --last;
        }
        if (first <= last) {
            const SDL_Rect lines{0, first, Scaler::FrameWidth, last - first + 1};
            SDL_UpdateTexture(Frame, &lines, frame + first * Scaler::FrameWidth, Scaler::FrameWidth * 4);
        }
        SDL_SetRenderTarget(Renderer, Multiple);
        SDL_RenderCopy(Renderer, Frame, nullptr, nullptr);
        SDL_SetRenderTarget(Renderer, nullptr);
    }
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    if (frame != nullptr && Multiple != nullptr) {
        const SDL_Rect picture{Area.X, Area.Y, Area.Width, Area.Height};
        SDL_RenderCopy(Renderer, Multiple, nullptr, &picture);
    }
    SDL_RenderPresent(Renderer);
}

}  // namespace

std::unique_ptr<Way> Renderer(SDL_Window* window, bool softwareToo) {
    // A window of a colormap's cells, which SDL does not fill with the
    // picture's colours.
    if (SDL_ISPIXELFORMAT_INDEXED(SDL_GetWindowPixelFormat(window))) return nullptr;
    auto way = std::make_unique<RendererWay>();
    if (!way->Open(window, softwareToo)) return nullptr;
    return way;
}

}  // namespace Host::Routes
