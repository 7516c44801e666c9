// The whole picture scaled here, into an image in memory shared with the X
// server, which copies the rows that changed into the window: one pass that
// reads and writes each pixel once, the least a server without a graphics
// card can do with a picture that changes. The image is the picture's size,
// not the window's; the letterbox is filled by the server.
#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/emulated/scaler.h"
#include "platform/host/routes.h"
#include "platform/host/x11_image.h"

namespace Host::Routes {

namespace {

using Emulated::FitPicture;
using Emulated::PictureRect;
using Emulated::Scaler;

class PictureWay final : public Way {
public:
    bool Open(SDL_Window* window);
    ~PictureWay() override;
    void Show(const uint32_t* frame, const bool* changed, bool exposed) override;
    void Ready() override { Image.Populate(); }

private:
    bool Resize(int width, int height);

    SDL_Window* Window = nullptr;
    Display* X = nullptr;
    ::Window Target = 0;
    Visual* TargetVisual = nullptr;
    GC Gc = nullptr;
    X11::SharedImage Image;
    int WindowWidth = -1, WindowHeight = -1;
    PictureRect Area{};
    Scaler Scale;
};

bool PictureWay::Open(SDL_Window* window) {
    Window = window;
    if (!X11::WindowOf(window, &X, &Target)) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(X, Target, &attributes)) return false;
    TargetVisual = attributes.visual;
    Gc = XCreateGC(X, Target, 0, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return Resize(width, height);
}

PictureWay::~PictureWay() {
    if (X == nullptr) return;
    Image.Release();
    if (Gc) XFreeGC(X, Gc);
    XSync(X, False);
}

bool PictureWay::Resize(int width, int height) {
    WindowWidth = width;
    WindowHeight = height;
    Area = FitPicture(std::max(width, 1), std::max(height, 1));
    Scale.Resize(Area.Width, Area.Height);
    return Image.Create(X, TargetVisual, Area.Width, Area.Height);
}

void PictureWay::Show(const uint32_t* frame, const bool* changed, bool exposed) {
    int width = 0, height = 0;
    SDL_GetWindowSize(Window, &width, &height);  // kept up to date from the window's events
    if (width != WindowWidth || height != WindowHeight) {
        Resize(width, height);
        changed = nullptr;
        exposed = true;
    }
    if (!Image.Made()) return;
    if (frame == nullptr) {
        XSetForeground(X, Gc, BlackPixel(X, DefaultScreen(X)));
        XFillRectangle(X, Target, Gc, 0, 0, static_cast<unsigned>(std::max(WindowWidth, 1)),
                       static_cast<unsigned>(std::max(WindowHeight, 1)));
        XFlush(X);
        return;
    }
    Image.WaitUntilFree();
    Scaler::Rows rows = Scale.Draw(frame, Image.Pixels(), Area.Width, changed);
    if (exposed) rows = {0, Area.Height - 1};
    if (!rows.Empty()) Image.Put(Target, Gc, rows.First, rows.Last, Area.X, Area.Y);
    if (exposed) X11::FillLetterbox(X, Target, Gc, WindowWidth, WindowHeight, Area.X, Area.Y, Area.Width, Area.Height);
    XFlush(X);
}

}  // namespace

std::unique_ptr<Way> Picture(SDL_Window* window) {
    auto way = std::make_unique<PictureWay>();
    if (!way->Open(window)) return nullptr;
    return way;
}

}  // namespace Host::Routes
