// The X server's route, the work split between the two sides. Here each row
// of the picture is made at the frame's width (one of its lines, or a blend
// of two, as the CPU scaler has them) into an image in shared memory, 320
// pixels by the picture's height; the server puts the rows that changed into
// a pixmap of the same size and widens them into the window: each pixel
// repeated to the nearest whole multiple of the frame's width, which when
// the picture is exactly that wide is the whole job (one nearest pass, for
// which RENDER has a plain copying loop), and otherwise into an intermediate
// pixmap, from which it blends bilinearly, in x only, to the picture's
// width. Requests only go out (XFlush); the server is waited for only when
// the image is about to be drawn again before it has read it.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <cmath>

#include "platform/emulated/scaler.h"
#include "platform/host/routes.h"
#include "platform/host/x11_image.h"

namespace Host::Routes {

namespace {

using Emulated::FitPicture;
using Emulated::PictureRect;
using Emulated::Scaler;

// Rounded to the nearest 1/65536 (XDoubleToFixed truncates): the error
// grows with each pixel across the picture, and a blend half-way between two
// pixels would drift a few levels by the far edge.
XFixed Fixed(double v) { return static_cast<XFixed>(std::lround(v * 65536)); }

// Window pixels back to source pixels across; rows map one to one.
XTransform Widening(double x) {
    XTransform t{};
    t.matrix[0][0] = Fixed(x);
    t.matrix[1][1] = Fixed(1);
    t.matrix[2][2] = Fixed(1);
    return t;
}

class ServerWay final : public Way {
public:
    static constexpr int Width = Scaler::FrameWidth;

    bool Open(SDL_Window* window);
    ~ServerWay() override;
    void Show(const uint32_t* frame, const bool* changed, bool exposed) override;
    void Ready() override { Upload.Populate(); }

private:
    bool Resize(int width, int height);
    void ReleasePixmaps();

    SDL_Window* Window = nullptr;
    Display* X = nullptr;
    ::Window Target = 0;
    Visual* TargetVisual = nullptr;
    const XRenderPictFormat* FrameFormat = nullptr;
    ::Picture WindowPicture = 0;
    Pixmap FramePixmap = 0;  // the rows as drawn here: 320 x the picture's height
    ::Picture FramePicture = 0;
    Pixmap RepeatedPixmap = 0;  // widened to the whole multiple
    ::Picture RepeatedPicture = 0;
    GC Gc = nullptr;
    X11::SharedImage Upload;
    int WindowWidth = -1, WindowHeight = -1;
    PictureRect Area{};
    int RepeatX = 1;
    bool Direct = false;  // the picture is exactly the whole multiple wide: one pass
    Scaler Rows;          // 320 wide: only its rows scale
};

bool ServerWay::Open(SDL_Window* window) {
    Window = window;
    if (!X11::WindowOf(window, &X, &Target)) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    // RENDER 0.10 for edge padding (RepeatPad) and the named filters.
    if (!XRenderQueryExtension(X, &event, &error) || !XRenderQueryVersion(X, &major, &minor) ||
        (major == 0 && minor < 10))
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(X, Target, &attributes)) return false;
    TargetVisual = attributes.visual;
    const XRenderPictFormat* windowFormat = XRenderFindVisualFormat(X, attributes.visual);
    FrameFormat = XRenderFindStandardFormat(X, PictStandardRGB24);
    if (windowFormat == nullptr || FrameFormat == nullptr) return false;
    WindowPicture = XRenderCreatePicture(X, Target, windowFormat, 0, nullptr);
    Gc = XCreateGC(X, Target, 0, nullptr);
    // The image is made for the window's present size; attaching it is what
    // tells whether the server can see this machine's memory at all.
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return Resize(width, height);
}

ServerWay::~ServerWay() {
    if (X == nullptr) return;
    ReleasePixmaps();
    Upload.Release();
    if (WindowPicture) XRenderFreePicture(X, WindowPicture);
    if (Gc) XFreeGC(X, Gc);
    XSync(X, False);
}

void ServerWay::ReleasePixmaps() {
    if (RepeatedPicture) XRenderFreePicture(X, RepeatedPicture);
    if (RepeatedPixmap) XFreePixmap(X, RepeatedPixmap);
    if (FramePicture) XRenderFreePicture(X, FramePicture);
    if (FramePixmap) XFreePixmap(X, FramePixmap);
    RepeatedPicture = FramePicture = 0;
    RepeatedPixmap = FramePixmap = 0;
}

bool ServerWay::Resize(int width, int height) {
    WindowWidth = width;
    WindowHeight = height;
    Area = FitPicture(std::max(width, 1), std::max(height, 1));
    Rows.Resize(Width, Area.Height);
    RepeatX = Scaler::Multiple(Area.Width, Width);
    const int repeatedWidth = Width * RepeatX;
    Direct = repeatedWidth == Area.Width;
    ReleasePixmaps();
    if (!Upload.Create(X, TargetVisual, Width, Area.Height)) return false;
    FramePixmap = XCreatePixmap(X, Target, Width, static_cast<unsigned>(Area.Height), 24);
    FramePicture = XRenderCreatePicture(X, FramePixmap, FrameFormat, 0, nullptr);
    XRenderSetPictureFilter(X, FramePicture, FilterNearest, nullptr, 0);
    // Window pixels back to frame pixels, for each pixel's centre.
    XTransform toFrame = Widening(1.0 / RepeatX);
    XRenderSetPictureTransform(X, FramePicture, &toFrame);
    if (Direct) return true;
    RepeatedPixmap = XCreatePixmap(X, Target, static_cast<unsigned>(repeatedWidth), static_cast<unsigned>(Area.Height), 24);
    // Past its edges the widened rows carry on with their edge pixels, so
    // the blend at the picture's border takes in no black.
    XRenderPictureAttributes pad{};
    pad.repeat = RepeatPad;
    RepeatedPicture = XRenderCreatePicture(X, RepeatedPixmap, FrameFormat, CPRepeat, &pad);
    XRenderSetPictureFilter(X, RepeatedPicture, FilterBilinear, nullptr, 0);
    XTransform toRepeated = Widening(double(repeatedWidth) / Area.Width);
    XRenderSetPictureTransform(X, RepeatedPicture, &toRepeated);
    return true;
}

void ServerWay::Show(const uint32_t* frame, const bool* changed, bool exposed) {
    int width = 0, height = 0;
    SDL_GetWindowSize(Window, &width, &height);  // kept up to date from the window's events
    if (width != WindowWidth || height != WindowHeight) {
        Resize(width, height);
        changed = nullptr;
        exposed = true;
    }
    if (!Upload.Made()) return;
    if (frame == nullptr) {
        static const XRenderColor black{0, 0, 0, 0xFFFF};
        XRenderFillRectangle(X, PictOpSrc, WindowPicture, &black, 0, 0, static_cast<unsigned>(std::max(WindowWidth, 1)),
                             static_cast<unsigned>(std::max(WindowHeight, 1)));
        XFlush(X);
        return;
    }
    Upload.WaitUntilFree();
    Scaler::Rows rows = Rows.Draw(frame, Upload.Pixels(), Width, changed);
    if (!rows.Empty()) Upload.Put(FramePixmap, Gc, rows.First, rows.Last, 0, 0);
    if (exposed) rows = {0, Area.Height - 1};
    if (!rows.Empty()) {
        const int first = rows.First, count = rows.Last - rows.First + 1;
        if (Direct) {
            XRenderComposite(X, PictOpSrc, FramePicture, None, WindowPicture, 0, first, 0, 0, Area.X, Area.Y + first,
                             static_cast<unsigned>(Area.Width), static_cast<unsigned>(count));
        } else {
            XRenderComposite(X, PictOpSrc, FramePicture, None, RepeatedPicture, 0, first, 0, 0, 0, first,
                             static_cast<unsigned>(Width * RepeatX), static_cast<unsigned>(count));
            XRenderComposite(X, PictOpSrc, RepeatedPicture, None, WindowPicture, 0, first, 0, 0, Area.X, Area.Y + first,
                             static_cast<unsigned>(Area.Width), static_cast<unsigned>(count));
        }
    }
    if (exposed) X11::FillLetterbox(X, Target, Gc, WindowWidth, WindowHeight, Area.X, Area.Y, Area.Width, Area.Height);
    XFlush(X);
}

}  // namespace

std::unique_ptr<Way> Server(SDL_Window* window) {
    auto way = std::make_unique<ServerWay>();
    if (!way->Open(window)) return nullptr;
    return way;
}

}  // namespace Host::Routes
