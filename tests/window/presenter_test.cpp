// The window's picture as the X server shows it, read back from the window:
// both ways of drawing it (rows scaled here and widened by the X server, and
// the CPU scaler onto SDL's surface) give the CPU scaler's picture, centred
// and letterboxed, at each window size in turn, one window resized from one
// to the next.
// Needs an X display of at least 1920x1200 (tests/window/run.sh starts one).
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Bool) would otherwise hit.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>

#include <vector>

#include "platform/emulated/scaler.h"
#include "platform/host/presenter.h"

namespace {

using Host::Presenter;
using Emulated::Scaler;

// Blocks of colour of every size from one pixel to eight, so that both the
// repeated pixels and the blends between them show.
std::vector<uint32_t> Pattern() {
    std::vector<uint32_t> frame(Scaler::FrameWidth * Scaler::FrameLines);
    for (int y = 0; y < Scaler::FrameLines; ++y)
        for (int x = 0; x < Scaler::FrameWidth; ++x) {
            const int bx = x / (1 + x % 8 / 2), by = y / (1 + y % 6 / 2);
            frame[y * Scaler::FrameWidth + x] =
                0xFF000000u | static_cast<uint32_t>((bx * 37 + by * 11) & 0xFF) << 16 |
                static_cast<uint32_t>((bx * 5 + by * 71) & 0xFF) << 8 | static_cast<uint32_t>((bx ^ by) * 29 & 0xFF);
        }
    return frame;
}

struct Shown {
    int Width, Height;
    std::vector<uint32_t> Pixels;
};

Shown ReadBack(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(window, &info));
    Display* x = info.info.x11.display;
    XSync(x, False);
    XWindowAttributes a;
    XGetWindowAttributes(x, info.info.x11.window, &a);
    Shown shown{a.width, a.height, {}};
    XImage* image = XGetImage(x, info.info.x11.window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr) return shown;
    shown.Pixels.resize(static_cast<size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int xx = 0; xx < a.width; ++xx)
            shown.Pixels[static_cast<size_t>(y) * a.width + xx] =
                static_cast<uint32_t>(XGetPixel(image, xx, y)) | 0xFF000000u;
    XDestroyImage(image);
    return shown;
}

// Until the X server has the window at its new size and SDL has seen it
// (its surface follows only then).
bool Resized(SDL_Window* window, int width, int height, Presenter::Route route) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return false;
    for (int i = 0; i < 200; ++i) {
        XSync(info.info.x11.display, False);
        SDL_PumpEvents();
        XWindowAttributes a;
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a);
        const SDL_Surface* surface = route == Presenter::Route::Surface ? SDL_GetWindowSurface(window) : nullptr;
        if (a.width == width && a.height == height &&
            (surface == nullptr || (surface->w == width && surface->h == height)))
            return true;
        SDL_Delay(5);
    }
    return false;
}

int ChannelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return most;
}

class PresenterTest : public ::testing::TestWithParam<Presenter::Route> {
protected:
    void SetUp() override {
        if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_Init(0), 0);
        ASSERT_EQ(SDL_VideoInit("x11"), 0) << SDL_GetError();
    }
    void TearDown() override { SDL_Quit(); }
};

TEST_P(PresenterTest, ShowsTheScaledPictureLetterboxedAtEachSize) {
    // The X server's bilinear weights have 7 bits, the CPU scaler's 8: where
    // it blends across, a level or two apart.
    const int tolerance = GetParam() == Presenter::Route::XRender ? 4 : 0;
    const std::vector<uint32_t> frame = Pattern();
    SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, 1920, 1200, SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Presenter presenter;
    ASSERT_TRUE(presenter.Attach(window, GetParam()));
    ASSERT_EQ(presenter.Using(), GetParam());
    // A whole multiple (1600x1200, ×5 and ×3) with bars at the sides, then
    // taller, smaller and wider windows: the bars move, and whatever the last
    // size left in them must be gone.
    struct Size {
        int Width, Height;
    };
    for (const Size s : {Size{1920, 1200}, Size{1280, 1024}, Size{1024, 768}, Size{1920, 1080}, Size{333, 250}}) {
        SCOPED_TRACE(::testing::Message() << s.Width << "x" << s.Height);
        SDL_SetWindowSize(window, s.Width, s.Height);
        ASSERT_TRUE(Resized(window, s.Width, s.Height, GetParam()));
        presenter.Present(frame.data());
        const Shown shown = ReadBack(window);
        ASSERT_EQ(shown.Width, s.Width);
        ASSERT_EQ(shown.Height, s.Height);
        ASSERT_EQ(shown.Pixels.size(), static_cast<size_t>(s.Width) * s.Height);

        const Emulated::PictureRect p = Emulated::FitPicture(s.Width, s.Height);
        Scaler scaler;
        scaler.Resize(p.Width, p.Height);
        std::vector<uint32_t> picture(static_cast<size_t>(p.Width) * p.Height);
        scaler.Draw(frame.data(), picture.data(), p.Width);
        int wrong = 0, worst = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x) {
                const bool inside = x >= p.X && x < p.X + p.Width && y >= p.Y && y < p.Y + p.Height;
                const uint32_t expected =
                    inside ? picture[static_cast<size_t>(y - p.Y) * p.Width + (x - p.X)] : 0xFF000000u;
                const int d = ChannelDifference(shown.Pixels[static_cast<size_t>(y) * s.Width + x], expected);
                worst = std::max(worst, d);
                if (d > tolerance && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        EXPECT_EQ(wrong, 0) << "worst channel difference " << worst << ", first at " << firstX << "," << firstY;
    }
    presenter.Attach(nullptr);
    SDL_DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Routes, PresenterTest,
                         ::testing::Values(Presenter::Route::XRender, Presenter::Route::Surface),
                         [](const auto& info) {
                             return info.param == Presenter::Route::XRender ? "XRender" : "Surface";
                         });

}  // namespace
