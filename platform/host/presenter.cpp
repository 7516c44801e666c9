#include "platform/host/presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>

namespace Host {

using Emulated::FitPicture;
using Emulated::PictureRect;
using Emulated::Scaler;

// The X server's route, the work split between the two sides. Here each row
// of the picture is made at the frame's width (one of its lines, or a blend
// of two, as the CPU scaler has them), straight into one of two shared-memory
// images, 320 pixels by the picture's height (a quarter of a 1280-wide
// picture's pixels). The image is put into a pixmap of the same size, and the
// server widens it: each pixel repeated to the nearest whole multiple of the
// frame's width, which when the picture is exactly that wide is the whole job
// (one nearest pass, for which RENDER has a plain copying loop), and
// otherwise into an intermediate pixmap, from which it blends bilinearly, in
// x only, to the picture's width. The letterbox is filled black around it.
// Requests only go out (XFlush); the server is waited for only when the image
// about to be reused might still be read, which with two images means the
// server is a whole refresh behind.
struct Presenter::ServerSide {
    static constexpr int Width = Scaler::FrameWidth;

    // A shared-memory image the rows are drawn into, and the request that
    // last put it into the frame's pixmap: once the server has got that far,
    // the image is free again.
    struct Upload {
        XShmSegmentInfo Segment{};
        XImage* Image = nullptr;
        unsigned long PutRequest = 0;
        bool Put = false;
        bool Attached = false;  // the server holds the segment
        bool Removed = false;   // the segment is marked for removal
    };

    Display* X = nullptr;
    ::Window Target = 0;
    Visual* TargetVisual = nullptr;
    const XRenderPictFormat* FrameFormat = nullptr;
    Picture WindowPicture = 0;
    Pixmap FramePixmap = 0;       // the rows as drawn here: 320 x the picture's height
    Picture FramePicture = 0;
    Pixmap RepeatedPixmap = 0;    // widened to the whole multiple
    Picture RepeatedPicture = 0;
    GC Copy = nullptr;
    Upload Uploads[2];
    int Lines = 0;                // the images' and the frame pixmap's height
    int NextUpload = 0;
    int WindowWidth = -1, WindowHeight = -1;
    PictureRect PictureArea{};
    int RepeatX = 1;
    bool Direct = false;  // the picture is exactly the whole multiple wide: one pass
    Scaler Rows;          // 320 wide: only its rows scale

    bool Open(SDL_Window* window);
    void Close();
    bool Allocate(int lines);
    void Release();
    bool Resize(int width, int height);
    void Show(const uint32_t* frame);
    void FillLetterbox(bool whole);
    void WaitUntilFree(Upload& upload);
};

namespace {

bool XErrorSeen = false;
int NoteXError(Display*, XErrorEvent*) {
    XErrorSeen = true;
    return 0;
}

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

}  // namespace

bool Presenter::ServerSide::Open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    X = info.info.x11.display;
    Target = info.info.x11.window;
    int event = 0, error = 0, major = 0, minor = 0;
    Bool sharedPixmaps = False;
    // RENDER 0.10 for edge padding (RepeatPad) and the named filters.
    if (!XRenderQueryExtension(X, &event, &error) || !XRenderQueryVersion(X, &major, &minor) ||
        (major == 0 && minor < 10) || !XShmQueryVersion(X, &major, &minor, &sharedPixmaps))
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(X, Target, &attributes)) return false;
    TargetVisual = attributes.visual;
    const XRenderPictFormat* windowFormat = XRenderFindVisualFormat(X, attributes.visual);
    FrameFormat = XRenderFindStandardFormat(X, PictStandardRGB24);
    if (windowFormat == nullptr || FrameFormat == nullptr) return false;
    WindowPicture = XRenderCreatePicture(X, Target, windowFormat, 0, nullptr);
    WindowWidth = WindowHeight = -1;
    // The images are made for the window's present size; attaching them is
    // what tells whether the server can see this machine's memory at all.
    return Resize(attributes.width, attributes.height);
}

// Two images of 320 x lines in shared memory, attached to the server, and the
// pixmap they are put into.
bool Presenter::ServerSide::Allocate(int lines) {
    Lines = lines;
    // The rows (0xFFRRGGBB in this machine's order) are drawn into the images
    // as they are: the server must take 32-bit pixels, low byte first.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "rows are drawn in the frame's layout");
    for (Upload& u : Uploads) {
        u.Segment.shmid = -1;
        u.Image = XShmCreateImage(X, TargetVisual, 24, ZPixmap, nullptr, &u.Segment, Width, Lines);
        if (u.Image == nullptr) return false;
        if (u.Image->bits_per_pixel != 32 || u.Image->byte_order != LSBFirst ||
            u.Image->bytes_per_line != Width * 4) {
            // The server's layout differs from the frame's: not this route.
            XDestroyImage(u.Image);
            u.Image = nullptr;
            return false;
        }
        u.Segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(u.Image->bytes_per_line) * Lines,
                                 IPC_CREAT | 0600);
        if (u.Segment.shmid < 0) return false;
        u.Segment.shmaddr = u.Image->data = static_cast<char*>(shmat(u.Segment.shmid, nullptr, 0));
        if (u.Segment.shmaddr == reinterpret_cast<char*>(-1)) {
            u.Segment.shmaddr = u.Image->data = nullptr;
            return false;
        }
        u.Segment.readOnly = True;
    }
    // Attaching fails on a server that cannot see this machine's memory; the
    // answer is waited for here. Once the server holds the segments they are
    // marked for removal, so they go with the last detach even if the
    // process dies.
    XErrorSeen = false;
    XErrorHandler previous = XSetErrorHandler(NoteXError);
    for (Upload& u : Uploads) XShmAttach(X, &u.Segment);
    XSync(X, False);
    XSetErrorHandler(previous);
    for (Upload& u : Uploads) {
        shmctl(u.Segment.shmid, IPC_RMID, nullptr);
        u.Removed = true;
        u.Attached = !XErrorSeen;
    }
    if (XErrorSeen) return false;
    NextUpload = 0;
    FramePixmap = XCreatePixmap(X, Target, Width, Lines, 24);
    FramePicture = XRenderCreatePicture(X, FramePixmap, FrameFormat, 0, nullptr);
    XRenderSetPictureFilter(X, FramePicture, FilterNearest, nullptr, 0);
    if (Copy == nullptr) Copy = XCreateGC(X, FramePixmap, 0, nullptr);
    return true;
}

// Lets go of the images and pixmaps. The server is done with an image once
// it has handled the detach, which follows every put of it.
void Presenter::ServerSide::Release() {
    if (RepeatedPicture) XRenderFreePicture(X, RepeatedPicture);
    if (RepeatedPixmap) XFreePixmap(X, RepeatedPixmap);
    if (FramePicture) XRenderFreePicture(X, FramePicture);
    if (FramePixmap) XFreePixmap(X, FramePixmap);
    RepeatedPicture = FramePicture = 0;
    RepeatedPixmap = FramePixmap = 0;
    for (Upload& u : Uploads)
        if (u.Attached) XShmDetach(X, &u.Segment);
    XSync(X, False);
    for (Upload& u : Uploads) {
        if (u.Image != nullptr && u.Segment.shmid >= 0 && !u.Removed) shmctl(u.Segment.shmid, IPC_RMID, nullptr);
        if (u.Segment.shmaddr != nullptr) shmdt(u.Segment.shmaddr);
        if (u.Image != nullptr) {
            u.Image->data = nullptr;
            XDestroyImage(u.Image);
        }
        u = Upload();
    }
    Lines = 0;
}

void Presenter::ServerSide::Close() {
    if (X == nullptr) return;
    Release();
    if (WindowPicture) XRenderFreePicture(X, WindowPicture);
    if (Copy) XFreeGC(X, Copy);
    XSync(X, False);
    *this = ServerSide();
}

bool Presenter::ServerSide::Resize(int width, int height) {
    WindowWidth = width;
    WindowHeight = height;
    PictureArea = FitPicture(std::max(width, 1), std::max(height, 1));
    Rows.Resize(Width, PictureArea.Height);
    RepeatX = Scaler::Multiple(PictureArea.Width, Width);
    const int repeatedWidth = Width * RepeatX;
    Direct = repeatedWidth == PictureArea.Width;
    Release();
    if (!Allocate(PictureArea.Height)) return false;
    // Window pixels back to frame pixels, for each pixel's centre.
    XTransform toFrame = Widening(1.0 / RepeatX);
    XRenderSetPictureTransform(X, FramePicture, &toFrame);
    if (Direct) return true;
    RepeatedPixmap = XCreatePixmap(X, Target, repeatedWidth, Lines, 24);
    // Past its edges the widened rows carry on with their edge pixels, so
    // the blend at the picture's border takes in no black.
    XRenderPictureAttributes pad{};
    pad.repeat = RepeatPad;
    RepeatedPicture = XRenderCreatePicture(X, RepeatedPixmap, FrameFormat, CPRepeat, &pad);
    XRenderSetPictureFilter(X, RepeatedPicture, FilterBilinear, nullptr, 0);
    XTransform toRepeated = Widening(double(repeatedWidth) / PictureArea.Width);
    XRenderSetPictureTransform(X, RepeatedPicture, &toRepeated);
    return true;
}

void Presenter::ServerSide::FillLetterbox(bool whole) {
    static const XRenderColor black{0, 0, 0, 0xFFFF};
    if (whole) {
        XRenderFillRectangle(X, PictOpSrc, WindowPicture, &black, 0, 0, std::max(WindowWidth, 1),
                             std::max(WindowHeight, 1));
        return;
    }
    const PictureRect& p = PictureArea;
    XRectangle bars[4];
    int n = 0;
    if (p.Y > 0) bars[n++] = {0, 0, static_cast<unsigned short>(WindowWidth), static_cast<unsigned short>(p.Y)};
    const int below = WindowHeight - p.Y - p.Height;
    if (below > 0)
        bars[n++] = {0, static_cast<short>(p.Y + p.Height), static_cast<unsigned short>(WindowWidth),
                     static_cast<unsigned short>(below)};
    if (p.X > 0)
        bars[n++] = {0, static_cast<short>(p.Y), static_cast<unsigned short>(p.X), static_cast<unsigned short>(p.Height)};
    const int right = WindowWidth - p.X - p.Width;
    if (right > 0)
        bars[n++] = {static_cast<short>(p.X + p.Width), static_cast<short>(p.Y), static_cast<unsigned short>(right),
                     static_cast<unsigned short>(p.Height)};
    if (n > 0) XRenderFillRectangles(X, PictOpSrc, WindowPicture, &black, bars, n);
}

void Presenter::ServerSide::WaitUntilFree(Upload& upload) {
    if (!upload.Put) return;
    // The server has read the image once it has handled the put; the
    // completion event it sends back (which SDL takes and ignores) tells
    // Xlib how far the server has got.
    auto handled = [&] { return static_cast<long>(LastKnownRequestProcessed(X) - upload.PutRequest) >= 0; };
    if (handled()) return;
    XEventsQueued(X, QueuedAfterReading);
    if (handled()) return;
    XSync(X, False);
}

void Presenter::ServerSide::Show(const uint32_t* frame) {
    if (frame == nullptr || Lines == 0) {
        FillLetterbox(true);
        XFlush(X);
        return;
    }
    Upload& u = Uploads[NextUpload];
    NextUpload ^= 1;
    WaitUntilFree(u);
    Rows.Draw(frame, reinterpret_cast<uint32_t*>(u.Image->data), Width);
    u.PutRequest = NextRequest(X);
    u.Put = true;
    XShmPutImage(X, FramePixmap, Copy, u.Image, 0, 0, 0, 0, Width, Lines, True);
    const PictureRect& p = PictureArea;
    if (Direct) {
        XRenderComposite(X, PictOpSrc, FramePicture, None, WindowPicture, 0, 0, 0, 0, p.X, p.Y, p.Width,
                         p.Height);
    } else {
        XRenderComposite(X, PictOpSrc, FramePicture, None, RepeatedPicture, 0, 0, 0, 0, 0, 0, Width * RepeatX,
                         Lines);
        XRenderComposite(X, PictOpSrc, RepeatedPicture, None, WindowPicture, 0, 0, 0, 0, p.X, p.Y, p.Width,
                         p.Height);
    }
    // The letterbox is filled with every frame: it costs the server little,
    // and whatever covered or exposed the window is put right at the next one.
    FillLetterbox(false);
    XFlush(X);
}

Presenter::Presenter() : Server(new ServerSide) {}

Presenter::~Presenter() {
    Attach(nullptr);
    delete Server;
}

bool Presenter::Attach(SDL_Window* window, Route wanted) {
    if (Taken == Route::XRender) Server->Close();
    Window = window;
    Surface = nullptr;
    Taken = Route::Unattached;
    if (Window == nullptr) return false;
    if (wanted == Route::XRender) {
        if (Server->Open(Window)) {
            Taken = Route::XRender;
            return true;
        }
        Server->Close();
    }
    if (SDL_GetWindowSurface(Window) == nullptr) return false;
    Taken = Route::Surface;
    return true;
}

void Presenter::Present(const uint32_t* frame) {
    if (Taken == Route::Surface) PresentOnSurface(frame);
    if (Taken != Route::XRender) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(Window, &width, &height);  // kept up to date from the window's events
    if (width != Server->WindowWidth || height != Server->WindowHeight) Server->Resize(width, height);
    Server->Show(frame);
}

void Presenter::PresentOnSurface(const uint32_t* frame) {
    SDL_Surface* surface = SDL_GetWindowSurface(Window);  // a new one after a resize
    if (surface == nullptr) return;
    const PictureRect picture = FitPicture(surface->w, surface->h);
    const bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
    // A new surface (after a resize it may come at the old one's address):
    // the letterbox is cleared and shown once, then only the picture is drawn.
    const bool fresh = surface != Surface || surface->w != SurfaceWidth || surface->h != SurfaceHeight;
    if (fresh || frame == nullptr) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        Surface = surface;
        SurfaceWidth = surface->w;
        SurfaceHeight = surface->h;
        Scale.Resize(picture.Width, picture.Height);
        if (frame == nullptr) {
            SDL_UpdateWindowSurface(Window);
            return;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (direct) {
        uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
        const int pitch = surface->pitch / 4;
        Scale.Draw(frame, pixels + picture.Y * pitch + picture.X, pitch);
    } else {
        // Any other pixel layout: scaled into a buffer of our own, then converted.
        Converted.resize(static_cast<size_t>(picture.Width) * picture.Height);
        Scale.Draw(frame, Converted.data(), picture.Width);
        uint8_t* target = static_cast<uint8_t*>(surface->pixels) + picture.Y * surface->pitch +
                          picture.X * surface->format->BytesPerPixel;
        SDL_ConvertPixels(picture.Width, picture.Height, SDL_PIXELFORMAT_ARGB8888, Converted.data(),
                          picture.Width * 4, surface->format->format, target, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const SDL_Rect rect{picture.X, picture.Y, picture.Width, picture.Height};
    if (fresh)
        SDL_UpdateWindowSurface(Window);
    else
        SDL_UpdateWindowSurfaceRects(Window, &rect, 1);
}

}  // namespace Host
