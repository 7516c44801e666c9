/*
 * Finds out what the X server and a window's visual can take, and carries finished rows to the
 * server through memory both sides map. WindowOnX keeps the window's handle, size and picture
 * area, PixelLayout turns frame pixels into the visual's, and SharedImage owns the segment the
 * rows are drawn into. A route opens the window, takes its size and creates the image; then for
 * each frame it waits until the image is free, draws, and puts the changed rows, since the server
 * may still be reading the last put.
 */
#include "platform/unix/x11_image.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <string.h>
#include <sys/ipc.h>

#include <sys/mman.h>
#include <sys/shm.h>
#include <algorithm>
#include <initializer_list>

namespace Host::X11 {

namespace {
// Xlib hands its error handler no context of the caller's, so the handler leaves its answer here
// for SharedImage::Create to read.
bool ErrorSeen = false;
int NoteError(Display*, XErrorEvent*) {
    ErrorSeen = true;
    return 0;
}
}  // namespace

// The outputs are written only on success. SDL compares the version filled in beforehand with its
// own, so it has to be set before the call.
bool WindowOf(SDL_Window* window, Display** x, ::Window* id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *x = info.info.x11.display;
    *id = info.info.x11.window;
    return true;
}

bool WindowManagerAnnounced(Display* x, ::Window root) {
    // True asks for the atom only if it already exists: None means no client has ever named it, so
    // no property can be there either.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool announced = false;
    if (XGetWindowProperty(x, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success) {
        announced = type == XA_WINDOW && count == 1;
        if (data != nullptr) XFree(data);
    }
    return announced;
}

// Judged by the names of extensions the server offers; nothing is drawn or timed.
bool ServerHasGraphicsCard(Display* x) {
    int opcode = 0, event = 0, error = 0;
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"})
        if (XQueryExtension(x, name, &opcode, &event, &error)) return true;
    return false;
}

// Pixels of red, green and blue bits (SDL takes DirectColor, with its ramp
// colormap, where the server offers it), not a colormap's indexes.
bool Components(const Visual* visual) {
    return visual != nullptr && (visual->c_class == TrueColor || visual->c_class == DirectColor);
}

// Each table maps a byte to its bits in place, rounded to the nearest level. With a green mask of
// 0x07E0 the shift is 5 and the highest level 63, so 128 gives (128 * 63 + 127) / 255 = 32, stored
// as 32 << 5. The tables are complete only when this returns true.
bool PixelLayout::Take(const Visual* visual) {
    if (!Components(visual)) return false;
    Identity = visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
    auto table = [](unsigned long mask, uint32_t* to) {
        if (mask == 0) return false;
        const int shift = __builtin_ctzl(mask);
        const unsigned long most = mask >> shift;
        if ((most & (most + 1)) != 0) return false;  // not one run of bits
        for (uint32_t c = 0; c < 256; ++c) to[c] = static_cast<uint32_t>((c * most + 127) / 255 << shift);
        return true;
    };
    return table(visual->red_mask, Red) && table(visual->green_mask, Green) && table(visual->blue_mask, Blue);
}

// The frame's top byte is dropped. The three entries are joined by OR, each already shifted to its
// mask's place.
void PixelLayout::Convert(const uint32_t* from, uint32_t* to, int count) const {
    for (int i = 0; i < count; ++i) {
        const uint32_t p = from[i];
        to[i] = Red[p >> 16 & 0xFF] | Green[p >> 8 & 0xFF] | Blue[p & 0xFF];
    }
}

// Depth and storage differ: a server may pack 24-bit pixels into three bytes, while the rows here
// are four bytes a pixel.
bool Has24BitPixmaps(Display* x) {
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(x, &count);
    bool found = false;
    for (int i = 0; i < count; ++i) found = found || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32);
    if (formats != nullptr) XFree(formats);
    return found;
}

bool Colormapped(const Visual* visual, int depth) {
    return visual != nullptr && visual->c_class == PseudoColor && depth == 8 && visual->map_entries == 256;
}

bool CanDrawOn(Display* x, Visual* visual, int depth) {
    if (visual == nullptr) return false;
    // A colormap's cells take the frame's colours, and the picture is put
    // in shared memory as cells, a byte each.
    if (Colormapped(visual, depth)) {
        int count = 0;
        XPixmapFormatValues* formats = XListPixmapFormats(x, &count);
        bool bytes = false;
        for (int i = 0; i < count; ++i) bytes = bytes || (formats[i].depth == 8 && formats[i].bits_per_pixel == 8);
        if (formats != nullptr) XFree(formats);
        return bytes && XShmQueryExtension(x);
    }
    if (!Components(visual)) return false;
    // These depths pass without asking for an extension; another, such as 30, needs shared memory,
    // 32-bit storage for depth 24, and RENDER 0.10 or later with a format for the visual.
    if (depth == 15 || depth == 16 || depth == 24 || depth == 32) return true;
    int event = 0, error = 0, major = 0, minor = 0;
    return XShmQueryExtension(x) && Has24BitPixmaps(x) && XRenderQueryExtension(x, &event, &error) &&
           XRenderQueryVersion(x, &major, &minor) && (major > 0 || minor >= 10) &&
           XRenderFindVisualFormat(x, visual) != nullptr;
}

// The GC is made last, so a failed Open leaves it null and the destructor has nothing to free. The
// size is not read here: Resized must be called before Picture is used.
bool WindowOnX::Open(SDL_Window* window) {
    Sdl = window;
    if (!WindowOf(window, &X, &Id)) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(X, Id, &attributes)) return false;
    WindowVisual = attributes.visual;
    Depth = attributes.depth;
    Gc = XCreateGC(X, Id, 0, nullptr);
    return true;
}

WindowOnX::~WindowOnX() {
    if (Gc == nullptr) return;
    XFreeGC(X, Gc);
    XFlush(X);
}

// True once for each change, as the new size is stored at once; the caller must then rebuild what
// depends on it. A side of 0 is fitted as 1, so the picture is never fitted to an empty window.
bool WindowOnX::Resized() {
    int width = 0, height = 0;
    SDL_GetWindowSize(Sdl, &width, &height);
    if (width == Width && height == Height) return false;
    Width = width;
    Height = height;
    Picture = Emulated::FitPicture(std::max(width, 1), std::max(height, 1));
    return true;
}

void WindowOnX::FillBlack() {
    XSetForeground(X, Gc, BlackPixel(X, DefaultScreen(X)));
    XFillRectangle(X, Id, Gc, 0, 0, static_cast<unsigned>(std::max(Width, 1)),
                   static_cast<unsigned>(std::max(Height, 1)));
}

// The top and bottom bars span the window, the side bars only the picture's height, so none
// overlap. A picture 800 wide at X 100 in a window 1000 wide leaves bars at 0 and 900, each 100
// wide; bars without area are dropped.
void WindowOnX::FillLetterbox() {
    const Emulated::PictureRect& p = Picture;
    XRectangle bars[4];
    int n = 0;
    auto bar = [&](int bx, int by, int bw, int bh) {
        if (bw > 0 && bh > 0)
            bars[n++] = {static_cast<short>(bx), static_cast<short>(by), static_cast<unsigned short>(bw),
                         static_cast<unsigned short>(bh)};
    };
    bar(0, 0, Width, p.Y);
    bar(0, p.Y + p.Height, Width, Height - p.Y - p.Height);
    bar(0, p.Y, p.X, p.Height);
    bar(p.X + p.Width, p.Y, Width - p.X - p.Width, p.Height);
    XSetForeground(X, Gc, BlackPixel(X, DefaultScreen(X)));
    if (n > 0) XFillRectangles(X, Id, Gc, bars, n);
}

bool SharedImage::Create(Display* x, Visual* visual, int depth, int width, int height) {
    Release();
    X = x;
    if (!XShmQueryExtension(X)) return false;
    Segment.shmid = -1;
    // No pixels yet: the call works out the row length, from which the segment's size follows.
    Image = XShmCreateImage(X, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &Segment,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (Image == nullptr) return false;
    // The rows (0xFFRRGGBB, or converted, in this machine's order) go into
    // the image as they are; a colormap's cells are a byte each.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "rows are drawn in the frame's layout");
    // Rows of 32-bit pixels are written one straight after another, so padding is refused: 320
    // pixels must take exactly 1280 bytes. Rows of cells may be padded.
    const bool cells = depth <= 8;
    if (cells ? Image->bits_per_pixel != 8 || Image->bytes_per_line < width
              : Image->bits_per_pixel != 32 || Image->byte_order != LSBFirst || Image->bytes_per_line != width * 4) {
        Release();
        return false;
    }
    Segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(Image->bytes_per_line) * height, IPC_CREAT | 0600);
    if (Segment.shmid < 0) {
        Release();
        return false;
    }
    Segment.shmaddr = Image->data = static_cast<char*>(shmat(Segment.shmid, nullptr, 0));
    // shmat reports failure as -1, not null. It is replaced by null so that Release does not try
    // to unmap it, and the segment is removed here, since no one has attached it.
    if (Segment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(Segment.shmid, IPC_RMID, nullptr);
        Segment.shmaddr = Image->data = nullptr;
        Release();
        return false;
    }
    Segment.readOnly = True;
    // Attaching fails on a server that cannot see this machine's memory; the
    // answer is waited for here.
    XSync(X, False);
    // The sync before has delivered the errors of earlier requests to the old handler, so one
    // noted up to the next sync is the attach's. Restoring the handler before that sync would let
    // its error slip past.
    ErrorSeen = false;
    XErrorHandler previous = XSetErrorHandler(NoteError);
    XShmAttach(X, &Segment);
    XSync(X, False);
    XSetErrorHandler(previous);
    // Marked for removal once the server holds it (or cannot): it goes with
    // the last detach, even if the process dies.
    shmctl(Segment.shmid, IPC_RMID, nullptr);
    Attached = !ErrorSeen;
    if (!Attached) Release();
    return Attached;
}

// Works from any stage Create reached, and a second call does nothing, as Image is null by then.
// The server detaches before the memory is unmapped here.
void SharedImage::Release() {
    if (Image == nullptr) return;
    if (Attached) {
        XShmDetach(X, &Segment);
        // The server is done with the image once it has handled the detach.
        XSync(X, False);
    }
    if (Segment.shmaddr != nullptr) shmdt(Segment.shmaddr);
    Image->data = nullptr;
    XDestroyImage(Image);
    Image = nullptr;
    Segment = XShmSegmentInfo{};
    PutPending = Attached = false;
}

void SharedImage::Populate() {
    // An older kernel than 5.14 refuses it, and the first frame faults the
    // pages in.
    if (Image != nullptr)
        madvise(Image->data, static_cast<size_t>(Image->bytes_per_line) * Image->height, MADV_POPULATE_WRITE);
}

// Serial numbers are compared by signed difference, which holds when the counter wraps: for put
// 100, 99 gives -1 (not yet) and 100 gives 0 (handled).
void SharedImage::WaitUntilFree() {
    if (!PutPending) return;
    // The server has read the image once it has handled the put; the
    // completion event it sends back tells Xlib how far it has got.
    auto handled = [&] { return static_cast<long>(LastKnownRequestProcessed(X) - PutRequest) >= 0; };
    // First the replies already on the connection are read, without blocking; only if they do not
    // settle it is a round trip paid for.
    if (!handled()) XEventsQueued(X, QueuedAfterReading);
    if (!handled()) XSync(X, False);
    PutPending = false;
}

// The serial is taken before the request is made, as that is the number the put will carry.
// Requests are handled in order, so keeping the latest covers earlier puts too. Rows 10 to 12 with
// y 40 land at 50, three high; the caller must not pass an empty range.
void SharedImage::Put(Drawable to, GC gc, int first, int last, int x, int y) {
    PutRequest = NextRequest(X);
    PutPending = true;
    XShmPutImage(X, to, gc, Image, 0, first, x, y + first, static_cast<unsigned>(Image->width),
                 static_cast<unsigned>(last - first + 1), True);
}

}  // namespace Host::X11
