// The web page's display for the emulated PC: a canvas that shows the beam's
// frames at the display's refresh, and the page's keyboard.
//
// The program runs on the page's own thread. It gives the browser its turn
// where the pacing waits (WaitForEvents), and the page ends that wait early
// for a key or a refresh of the display (requestAnimationFrame), so that the
// program, still inside the wait, shows the newest frame in that refresh.
#include <vector>

#include "platform/emulated/emulated.h"
#include "platform/emulated/scaler.h"
#include "platform/emulated/shown.h"
#include "platform/emulated/target.h"
#include "platform/web/page.h"

namespace Emulated::Target {

namespace {

bool Opened = false;
uint32_t ShownRefresh = 0;  // the refresh count when a frame was last shown
uint64_t ShownFrame = 0;    // and which frame of the beam that was

Scaler Scale;
// The gentle view's picture is scaled with no blends (scaler.h), as its
// run chose when the picture opened.
Scaler::Seams Seams = Scaler::Seams::Blended;
// The frame with red and blue swapped, the order of the canvas's bytes.
uint32_t Frame[Scaler::FrameWidth * Scaler::FrameLines];
std::vector<uint32_t> Picture;

void TakeKeys() {
    for (int key = PageNextKey(); key != PageNoKey; key = PageNextKey()) {
        if (key == PageCtrlBreak) {
            PressCtrlBreak();
        } else {
            PushKeystroke(static_cast<uint16_t>(key));
        }
    }
}

void Show(const uint32_t* frame) {
    int width = 0, height = 0;
    PagePictureSize(&width, &height);
    if (width < 1 || height < 1) return;
    for (int i = 0; i < Scaler::FrameWidth * Scaler::FrameLines; ++i) {
        const uint32_t p = frame[i];
        Frame[i] = (p & 0xFF00FF00u) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
    }
    Scale.Resize(width, height, Seams);
    Picture.resize(static_cast<size_t>(Scale.Width()) * static_cast<size_t>(Scale.Height()));
    Scale.Draw(Frame, Picture.data(), Scale.Width());
    PageShowPicture(Picture.data(), Scale.Width(), Scale.Height());
}

bool RefreshPending() { return PageRefreshes() != ShownRefresh; }

}  // namespace

bool Present() {
    static const bool canvas = PageHasCanvas() != 0;
    return canvas;
}

void Open() {
    if (Opened || !Present()) return;
    PageOpenPicture();
    Opened = true;
    Seams = Shown().Chosen() == View::Gentle ? Scaler::Seams::Nearest : Scaler::Seams::Blended;
    ShownFrame = 0;
    ShownRefresh = PageRefreshes();
}

void Close() {
    if (!Opened) return;
    PageClosePicture();
    Opened = false;
}

// The page's clock, which stands still while the page is hidden: the run
// goes on from where it was when it shows again, with nothing to catch up.
uint64_t WallNs() { return static_cast<uint64_t>(PageClockMs() * 1e6); }

void Service(const Vga& vga) {
    if (!Opened) return;
    TakeKeys();
    if (RefreshPending() && vga.FramesCompleted() != ShownFrame) {
        Show(Shown().Frame());
        ShownFrame = vga.FramesCompleted();
        ShownRefresh = PageRefreshes();
    }
}

uint64_t NextRefreshDueNs(const Vga& vga) {
    // The page does not say when the display will refresh next; the refresh
    // itself ends the wait. Only a refresh that has come and found no new
    // frame yet is due as soon as the beam completes one.
    if (!Opened || vga.FramesCompleted() == ShownFrame || !RefreshPending()) return UINT64_MAX;
    return WallNs();
}

void WaitForEvents(uint64_t ns) {
    if (!Opened) return;
    WaitForPage(static_cast<double>(ns) / 1e6);
    TakeKeys();
}

}  // namespace Emulated::Target
