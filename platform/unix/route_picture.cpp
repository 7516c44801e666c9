// The whole picture scaled here, into an image in memory shared with the X
// server, which copies the rows that changed into the window: one pass that
// reads and writes each pixel once, the least a server without a graphics
// card can do with a picture that changes. The image is the picture's size,
// not the window's; the letterbox is filled by the server. A window whose
// pixels are laid out otherwise (30 bits) has the picture scaled into memory
// of its own, and the rows that changed converted into the image. So has a
// window of a colormap's 8 bits, which gets a colormap of its own: each
// frame's colours are stored in its cells (FramePalette), those that changed
// only, before the rows are put as cells.
#include <SDL.h>
#include <X11/Xlib.h>
#include <string.h>

#include <memory>
#include <vector>

#include "platform/desktop/host.h"
#include "platform/desktop/routes.h"
#include "platform/emulated/scaler.h"
#include "platform/unix/frame_palette.h"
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
    bool OpenCells();
    void StoreCells();
    bool Converts() const { return Palette != nullptr || !Layout.Same(); }

    X11::WindowOnX Window;
    X11::SharedImage Image;
    X11::PixelLayout Layout;
    std::vector<uint32_t> Unconverted;  // the picture in the frame's layout, where the window's differs
    Scaler Scale;
    // A colormap's window: the cells of its own colormap, and the colormap
    // it had before.
    std::unique_ptr<FramePalette> Palette;
    ::Colormap Cells = 0, Before = 0;
};

bool PictureWay::Open(SDL_Window* window) {
    // 32-bit pixels of red, green and blue bits, or a colormap's 8; 15 and
    // 16 bits are another route's.
    if (!Window.Open(window)) return false;
    if (X11::Colormapped(Window.WindowVisual, Window.Depth)) {
        if (!OpenCells()) return false;
    } else if (!Layout.Take(Window.WindowVisual)) {
        return false;
    }
    Window.Resized();
    return Resize();
}

// A colormap of its own, all 256 cells writable, black until the first frame.
// Without a window manager, or on a window no window manager looks after (a
// screensaver's, the root), it is installed here, and the whole screen shows
// its colours; a window manager installs a window's colormap itself.
bool PictureWay::OpenCells() {
    Display* x = Window.X;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, Window.Id, &attributes)) return false;
    Before = attributes.colormap;
    Cells = XCreateColormap(x, Window.Id, Window.WindowVisual, AllocAll);
    Palette = std::make_unique<FramePalette>(static_cast<int>(BlackPixel(x, DefaultScreen(x)) & 0xFF));
    StoreCells();
    XSetWindowColormap(x, Window.Id, Cells);
    const Screen shows = Bound().Shows;
    const bool managed = (shows == Screen::FullScreen || shows == Screen::OwnWindow) &&
                         X11::WindowManagerAnnounced(x, DefaultRootWindow(x));
    if (!managed) XInstallColormap(x, Cells);
    return true;
}

void PictureWay::StoreCells() {
    XColor colours[FramePalette::Cells];
    int count = 0;
    for (int cell = 0; cell < FramePalette::Cells; ++cell) {
        if (!Palette->Changed(cell)) continue;
        const uint32_t c = Palette->Colour(cell);
        XColor& colour = colours[count++];
        colour.pixel = static_cast<unsigned long>(cell);
        colour.red = static_cast<unsigned short>((c >> 16 & 0xFF) * 257);
        colour.green = static_cast<unsigned short>((c >> 8 & 0xFF) * 257);
        colour.blue = static_cast<unsigned short>((c & 0xFF) * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
    }
    if (count > 0) XStoreColors(Window.X, Cells, colours, count);
    Palette->Stored();
}

PictureWay::~PictureWay() {
    if (Window.X == nullptr) return;
    Image.Release();
    if (Cells != 0) {
        // Freeing it uninstalls it; the window shows its own colours again.
        XSetWindowColormap(Window.X, Window.Id, Before);
        XFreeColormap(Window.X, Cells);
    }
    XSync(Window.X, False);
}

bool PictureWay::Resize() {
    const Emulated::PictureRect& area = Window.Picture;
    Scale.Resize(area.Width, area.Height, Seams);
    if (Converts()) Unconverted.resize(static_cast<size_t>(area.Width) * area.Height);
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
    Scaler::Rows rows = Scale.Draw(frame, Converts() ? Unconverted.data() : Image.Pixels(), area.Width, changed);
    // The frame's colours in the cells before any row shows them.
    const bool moved = Palette != nullptr && Palette->Take(frame, Scaler::FrameWidth * Scaler::FrameLines);
    if (exposed || moved) rows = {0, area.Height - 1};
    if (Palette != nullptr) {
        StoreCells();
        if (rows.First == 0 && rows.Last == area.Height - 1) Palette->ConvertingWhole();
        // Most rows repeat the row above (each line shows on two or more):
        // their cells are copied.
        const size_t width = static_cast<size_t>(area.Width);
        for (int y = rows.First; y <= rows.Last; ++y) {
            const uint32_t* from = Unconverted.data() + y * width;
            uint8_t* to = Image.Bytes() + static_cast<size_t>(y) * Image.BytesPerLine();
            if (y > rows.First && memcmp(from, from - width, width * 4) == 0) {
                memcpy(to, to - Image.BytesPerLine(), width);
            } else {
                Palette->Convert(from, to, area.Width);
            }
        }
    } else if (!Layout.Same() && !rows.Empty()) {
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
