// What the presenter's two X11 routes share: the window's X handles, and an
// image in memory shared with the X server, which the server puts into a
// drawable.
#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>

struct SDL_Window;

namespace Host::X11 {

// The X display and window of an SDL window; false when it is on no X server.
bool WindowOf(SDL_Window* window, Display** x, ::Window* id);

// Whether the X server has a graphics card that draws for it (DRI3, DRI2 or
// NVIDIA's GLX), which then also does RENDER's scaling.
bool ServerHasGraphicsCard(Display* x);

// Black bars around the picture at (x, y), width by height, in a window of
// windowWidth by windowHeight.
void FillLetterbox(Display* x, Drawable window, GC gc, int windowWidth, int windowHeight, int px, int py,
                   int width, int height);

class SharedImage {
public:
    SharedImage() = default;
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
    ~SharedImage() { Release(); }

    // An image of width by height pixels of the visual, attached to the
    // server; false when the server cannot see this machine's memory or its
    // pixels are not laid out as the frame's (32 bits, low byte first).
    bool Create(Display* x, Visual* visual, int width, int height);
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
