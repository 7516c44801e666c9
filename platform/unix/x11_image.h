// The desktop's X11 pieces: the X handles of an SDL window (for the window,
// the refresh rate and the presenter), and what the presenter's two X11
// routes share: the window with the picture's place in it, and an image in
// memory shared with the X server, which the server puts into a drawable.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>

#include "platform/emulated/scaler.h"

struct SDL_Window;

namespace Host::X11 {

// The X display and window of an SDL window; false when it is on no X server.
bool WindowOf(SDL_Window* window, Display** x, ::Window* id);

// Whether the X server has a graphics card that draws for it (DRI3, DRI2 or
// NVIDIA's GLX), which then also does RENDER's scaling.
bool ServerHasGraphicsCard(Display* x);

// Whether pixels of this visual are red, green and blue bits (TrueColor, or
// DirectColor), not a colormap's indexes.
bool Components(const Visual* visual);
// How the frame's pixels (0xFFRRGGBB) become those of a visual of red,
// green and blue bits in 32-bit pixels: the frame's own 24-bit layout as they
// are, any other (30 bits: 10 a component) one table a component.
class PixelLayout {
public:
    // False for a visual that is not red, green and blue bits.
    bool Take(const Visual* visual);
    // The frame's own layout: nothing to convert.
    bool Same() const { return Identity; }
    // count pixels from to to, converted.
    void Convert(const uint32_t* from, uint32_t* to, int count) const;

private:
    bool Identity = true;
    uint32_t Red[256], Green[256], Blue[256];
};

// Whether the server keeps pixmaps of 24 bits in 32-bit pixels, into which
// the frame's rows go as they are whatever the window's depth; RENDER then
// converts them to the window's pixels.
bool Has24BitPixmaps(Display* x);
// Whether a window of this visual can be drawn on at all: one of red, green
// and blue bits, by SDL's surface (15, 16, 24 or 32 bits), by the picture
// route converting (other depths in 32-bit pixels: 30), or by RENDER
// converting (a depth it has a format for, on a server that shares memory
// and keeps 24-bit pixmaps). A colormap's visual (PseudoColor) is none of
// these.
bool CanDrawOn(Display* x, Visual* visual, int depth);

// The X window an SDL window is, and where its 4:3 picture stands in it.
class WindowOnX {
public:
    WindowOnX() = default;
    WindowOnX(const WindowOnX&) = delete;
    WindowOnX& operator=(const WindowOnX&) = delete;
    ~WindowOnX();

    // False when the window is on no X server.
    bool Open(SDL_Window* window);
    // Takes the window's present size (SDL keeps it from the window's
    // events); true when it is not the size last taken, with Picture then
    // the picture's place at the new size.
    bool Resized();
    // The whole window black.
    void FillBlack();
    // Black bars around the picture.
    void FillLetterbox();

    SDL_Window* Sdl = nullptr;
    Display* X = nullptr;
    ::Window Id = 0;
    Visual* WindowVisual = nullptr;
    int Depth = 0;  // the window's, in bits
    GC Gc = nullptr;
    int Width = -1, Height = -1;
    Emulated::PictureRect Picture{};
};

class SharedImage {
public:
    SharedImage() = default;
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
    ~SharedImage() { Release(); }

    // An image of width by height pixels of depth bits (the visual's, or a
    // pixmap's), attached to the server; false when the server cannot see
    // this machine's memory or its pixels are not 32 bits, low byte first.
    bool Create(Display* x, Visual* visual, int depth, int width, int height);
    void Release();
    bool Made() const { return Image != nullptr; }
    // The image's memory made this process's at once (a picture's worth of
    // pages would otherwise each be faulted in by the first frame).
    void Populate();

    uint32_t* Pixels() const { return reinterpret_cast<uint32_t*>(Image->data); }
    int Width() const { return Image->width; }
    int Height() const { return Image->height; }

    // Waits, if it has to, until the server has read the image's last put.
    void WaitUntilFree();
    // Puts rows first to last of the image at (x, y + first) in drawable.
    void Put(Drawable to, GC gc, int first, int last, int x, int y);

private:
    Display* X = nullptr;
    XShmSegmentInfo Segment{};
    XImage* Image = nullptr;
    unsigned long PutRequest = 0;
    bool PutPending = false;
    bool Attached = false;
};

}  // namespace Host::X11
