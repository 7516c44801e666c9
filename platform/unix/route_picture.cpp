// The whole picture scaled here, into an image in memory shared with the X
// server, which copies the rows that changed into the window: one pass that
// reads and writes each pixel once, the least a server without a graphics
// card can do with a picture that changes. The image is the picture's size,
// not the window's; the letterbox is filled by the server. A window whose
// pixels are laid out otherwise (30 bits) has the picture scaled into memory
// of its own, and the rows that changed converted into the image.
#include <SDL.h>
#include <X11/Xlib.h>

#include <vector>

#include "platform/desktop/routes.h"
#include "platform/emulated/scaler.h"
#include "platform/unix/x11_image.h"

namespace Host::Routes {

namespace {

using Emulated::Scaler;

class PictureWay final : public Way {
public:
    bool Open(SDL_Window* window);
    ~PictureWay() override;
    void Show(const uint32_t* frame, const bool* changed, bool exposed) override;
    void Ready() override { Image.Populate(); }

private:
    bool Resize();

    X11::WindowOnX Window;
    X11::SharedImage Image;
    X11::PixelLayout Layout;
    std::vector<uint32_t> Unconverted;  // the picture in the frame's layout, where the window's differs
    Scaler Scale;
};

bool PictureWay::Open(SDL_Window* window) {
    // 32-bit pixels of red, green and blue bits; 15 and 16 bits, or a
    // colormap's, are another route's.
    if (!Window.Open(window) || !Layout.Take(Window.WindowVisual)) return false;
    Window.Resized();
    return Resize();
}

PictureWay::~PictureWay() {
    if (Window.X == nullptr) return;
    Image.Release();
    XSync(Window.X, False);
}

bool PictureWay::Resize() {
    const Emulated::PictureRect& area = Window.Picture;
    Scale.Resize(area.Width, area.Height);
    if (!Layout.Same()) Unconverted.resize(static_cast<size_t>(area.Width) * area.Height);
    return Image.Create(Window.X, Window.WindowVisual, Window.Depth, area.Width, area.Height);
}

void PictureWay::Show(const uint32_t* frame, const bool* changed, bool exposed) {
    if (Window.Resized()) {
        Resize();
        changed = nullptr;
        exposed = true;
    }
    if (!Image.Made()) return;
    if (frame == nullptr) {
        Window.FillBlack();
        XFlush(Window.X);
        return;
    }
    const Emulated::PictureRect& area = Window.Picture;
    Image.WaitUntilFree();
    Scaler::Rows rows = Scale.Draw(frame, Layout.Same() ? Image.Pixels() : Unconverted.data(), area.Width, changed);
    if (exposed) rows = {0, area.Height - 1};
    if (!Layout.Same() && !rows.Empty()) {
        const size_t first = static_cast<size_t>(rows.First) * area.Width;
        Layout.Convert(Unconverted.data() + first, Image.Pixels() + first, (rows.Last - rows.First + 1) * area.Width);
    }
    if (!rows.Empty()) Image.Put(Window.Id, Window.Gc, rows.First, rows.Last, area.X, area.Y);
    if (exposed) Window.FillLetterbox();
    XFlush(Window.X);
}

}  // namespace

std::unique_ptr<Way> Picture(SDL_Window* window) {
    auto way = std::make_unique<PictureWay>();
    if (!way->Open(window)) return nullptr;
    return way;
}

}  // namespace Host::Routes
