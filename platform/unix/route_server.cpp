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

#include <cmath>

#include "platform/desktop/routes.h"
#include "platform/emulated/scaler.h"
#include "platform/unix/x11_image.h"

namespace Host::Routes {

namespace {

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
    bool Resize();
    void ReleasePixmaps();

    X11::WindowOnX Window;
    Display* X = nullptr;  // the window's
    const XRenderPictFormat* FrameFormat = nullptr;
    GC FrameGc = nullptr;  // for the 24-bit pixmaps
    ::Picture WindowPicture = 0;
    Pixmap FramePixmap = 0;  // the rows as drawn here: 320 x the picture's height
    ::Picture FramePicture = 0;
    Pixmap RepeatedPixmap = 0;  // widened to the whole multiple
    ::Picture RepeatedPicture = 0;
    X11::SharedImage Upload;
    int RepeatX = 1;
    bool Direct = false;  // the picture is exactly the whole multiple wide: one pass
    Scaler Rows;          // 320 wide: only its rows scale
};

bool ServerWay::Open(SDL_Window* window) {
    if (!Window.Open(window) || !X11::Components(Window.WindowVisual)) return false;
    X = Window.X;
    int event = 0, error = 0, major = 0, minor = 0;
    // RENDER 0.10 for edge padding (RepeatPad) and the named filters.
    if (!XRenderQueryExtension(X, &event, &error) || !XRenderQueryVersion(X, &major, &minor) ||
        (major == 0 && minor < 10))
        return false;
    // The frame's rows go into 24-bit pixmaps, whatever the window's depth:
    // RENDER converts them to the window's pixels as it widens them.
    const XRenderPictFormat* windowFormat = XRenderFindVisualFormat(X, Window.WindowVisual);
    FrameFormat = XRenderFindStandardFormat(X, PictStandardRGB24);
    if (windowFormat == nullptr || FrameFormat == nullptr || !X11::Has24BitPixmaps(X)) return false;
    const Pixmap sample = XCreatePixmap(X, Window.Id, 1, 1, 24);
    FrameGc = XCreateGC(X, sample, 0, nullptr);
    XFreePixmap(X, sample);
    WindowPicture = XRenderCreatePicture(X, Window.Id, windowFormat, 0, nullptr);
    // The image is made for the window's present size; attaching it is what
    // tells whether the server can see this machine's memory at all.
    Window.Resized();
    return Resize();
}

ServerWay::~ServerWay() {
    if (X == nullptr) return;
    ReleasePixmaps();
    Upload.Release();
    if (WindowPicture) XRenderFreePicture(X, WindowPicture);
    if (FrameGc != nullptr) XFreeGC(X, FrameGc);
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

bool ServerWay::Resize() {
    const Emulated::PictureRect& area = Window.Picture;
    Rows.Resize(Width, area.Height, Seams);
    RepeatX = Scaler::Multiple(area.Width, Width);
    const int repeatedWidth = Width * RepeatX;
    Direct = repeatedWidth == area.Width;
    ReleasePixmaps();
    if (!Upload.Create(X, Window.WindowVisual, 24, Width, area.Height)) return false;
    FramePixmap = XCreatePixmap(X, Window.Id, Width, static_cast<unsigned>(area.Height), 24);
    FramePicture = XRenderCreatePicture(X, FramePixmap, FrameFormat, 0, nullptr);
    XRenderSetPictureFilter(X, FramePicture, FilterNearest, nullptr, 0);
    // Window pixels back to frame pixels, for each pixel's centre.
    XTransform toFrame = Widening(1.0 / RepeatX);
    XRenderSetPictureTransform(X, FramePicture, &toFrame);
    if (Direct) return true;
    RepeatedPixmap = XCreatePixmap(X, Window.Id, static_cast<unsigned>(repeatedWidth),
                                   static_cast<unsigned>(area.Height), 24);
    // Past its edges the widened rows carry on with their edge pixels, so
    // the blend at the picture's border takes in no black.
    XRenderPictureAttributes pad{};
    pad.repeat = RepeatPad;
    RepeatedPicture = XRenderCreatePicture(X, RepeatedPixmap, FrameFormat, CPRepeat, &pad);
    XRenderSetPictureFilter(X, RepeatedPicture, FilterBilinear, nullptr, 0);
    XTransform toRepeated = Widening(double(repeatedWidth) / area.Width);
    XRenderSetPictureTransform(X, RepeatedPicture, &toRepeated);
    return true;
}

void ServerWay::Show(const uint32_t* frame, const bool* changed, bool exposed) {
    if (Window.Resized()) {
        Resize();
        changed = nullptr;
        exposed = true;
    }
    if (!Upload.Made()) return;
    if (frame == nullptr) {
        Window.FillBlack();
        XFlush(X);
        return;
    }
    const Emulated::PictureRect& area = Window.Picture;
    Upload.WaitUntilFree();
    Scaler::Rows rows = Rows.Draw(frame, Upload.Pixels(), Width, changed);
    if (!rows.Empty()) Upload.Put(FramePixmap, FrameGc, rows.First, rows.Last, 0, 0);
    if (exposed) rows = {0, area.Height - 1};
    if (!rows.Empty()) {
        const int first = rows.First, count = rows.Last - rows.First + 1;
        if (Direct) {
            XRenderComposite(X, PictOpSrc, FramePicture, None, WindowPicture, 0, first, 0, 0, area.X, area.Y + first,
                             static_cast<unsigned>(area.Width), static_cast<unsigned>(count));
        } else {
            XRenderComposite(X, PictOpSrc, FramePicture, None, RepeatedPicture, 0, first, 0, 0, 0, first,
                             static_cast<unsigned>(Width * RepeatX), static_cast<unsigned>(count));
            XRenderComposite(X, PictOpSrc, RepeatedPicture, None, WindowPicture, 0, first, 0, 0, area.X, area.Y + first,
                             static_cast<unsigned>(area.Width), static_cast<unsigned>(count));
        }
    }
    if (exposed) Window.FillLetterbox();
    XFlush(X);
}

}  // namespace

std::unique_ptr<Way> Server(SDL_Window* window) {
    auto way = std::make_unique<ServerWay>();
    if (!way->Open(window)) return nullptr;
    return way;
}

}  // namespace Host::Routes
