// The window's picture as the X server shows it, read back from the window,
// for each way of drawing it: the CPU scaler's picture, centred and
// letterboxed, at each window size in turn (one window resized from one to
// the next); of a frame that changed in a few lines, only those rows drawn
// again; the letterbox drawn after a resize and an expose, and not with
// every frame; the way chosen by itself the cheapest for the size.
// Needs an X display of at least 2560x1600 (tests/window/run.sh starts one).
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Bool) would otherwise hit.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/presenter.h"
#include "platform/emulated/scaler.h"

namespace {

using Emulated::Scaler;
using Host::Presenter;
constexpr int Lines = Scaler::FrameLines;

// The screen's default visual is a colormap's 8 bits (PseudoColor).
bool ColormapScreen() {
    static const bool colormap = [] {
        Display* x = XOpenDisplay(nullptr);
        if (x == nullptr) return false;
        const bool pseudo = DefaultDepth(x, DefaultScreen(x)) == 8 &&
                            DefaultVisual(x, DefaultScreen(x))->c_class == PseudoColor;
        XCloseDisplay(x);
        return pseudo;
    }();
    return colormap;
}

// Blocks of colour of every size from one pixel to eight, so that both the
// repeated pixels and the blends between them show; shade tells frames apart.
// For a colormap's screen, of 64 colours (two bits a component), as a frame
// of the program has fewer colours than the colormap has cells.
std::vector<uint32_t> Pattern(int shade = 0) {
    std::vector<uint32_t> frame(Scaler::FrameWidth * Lines);
    const uint32_t levels = ColormapScreen() ? 0xC0C0C0 : 0xFFFFFF;
    for (int y = 0; y < Lines; ++y)
        for (int x = 0; x < Scaler::FrameWidth; ++x) {
            const int bx = x / (1 + x % 8 / 2), by = y / (1 + y % 6 / 2);
            frame[y * Scaler::FrameWidth + x] = 0xFF000000u |
                                                ((static_cast<uint32_t>((bx * 37 + by * 11 + shade) & 0xFF) << 16 |
                                                  static_cast<uint32_t>((bx * 5 + by * 71) & 0xFF) << 8 |
                                                  static_cast<uint32_t>((bx ^ by) * 29 & 0xFF)) &
                                                 levels);
        }
    return frame;
}

// When each line last changed, as the beam counts it: every line in frame 1.
std::vector<uint64_t> AllNew(uint64_t number) { return std::vector<uint64_t>(Lines, number); }

struct XWindow {
    Display* X;
    ::Window Id;
};

XWindow XOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(window, &info));
    return {info.info.x11.display, info.info.x11.window};
}

struct Shown {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    std::vector<unsigned long> Values;  // the pixels as the window holds them
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    unsigned long Value(int x, int y) const { return Values[static_cast<size_t>(y) * Width + x]; }
};

// One component of a TrueColor pixel, from the bits of its mask to 8.
uint32_t Component(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long most = mask >> shift;
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 + most / 2) / static_cast<uint32_t>(most);
}

// The window's pixels as 0xFFRRGGBB, whatever its depth.
Shown ReadBack(SDL_Window* window) {
    const XWindow w = XOf(window);
    XSync(w.X, False);
    XWindowAttributes a;
    XGetWindowAttributes(w.X, w.Id, &a);
    Shown shown;
    XImage* image = XGetImage(w.X, w.Id, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (image == nullptr) return shown;
    shown.Width = a.width;
    shown.Height = a.height;
    shown.Pixels.resize(static_cast<size_t>(a.width) * a.height);
    shown.Values.resize(shown.Pixels.size());
    const Visual* v = a.visual;
    // A colormap's cells show the colours of the colormap installed, the one
    // the screen shows.
    uint32_t cells[256] = {};
    const bool cellsShown = v->c_class == PseudoColor;
    if (cellsShown) {
        int count = 0;
        Colormap* installed = XListInstalledColormaps(w.X, DefaultRootWindow(w.X), &count);
        XColor colours[256];
        for (int i = 0; i < 256; ++i) colours[i].pixel = static_cast<unsigned long>(i);
        if (installed != nullptr && count > 0) XQueryColors(w.X, installed[0], colours, 256);
        if (installed != nullptr) XFree(installed);
        for (int i = 0; i < 256; ++i)
            cells[i] = 0xFF000000u | static_cast<uint32_t>(colours[i].red >> 8) << 16 |
                       static_cast<uint32_t>(colours[i].green >> 8) << 8 | static_cast<uint32_t>(colours[i].blue >> 8);
    }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const size_t at = static_cast<size_t>(y) * a.width + x;
            shown.Values[at] = p;
            shown.Pixels[at] = cellsShown ? cells[p & 0xFF]
                                          : 0xFF000000u | Component(p, v->red_mask) << 16 |
                                                Component(p, v->green_mask) << 8 | Component(p, v->blue_mask);
        }
    XDestroyImage(image);
    return shown;
}

// How far a colour may come back from the window for the screen's depth
// alone: a component of 5 bits (15 and 16 bits a pixel) loses its low 3.
int DepthTolerance() {
    static const int tolerance = [] {
        Display* x = XOpenDisplay(nullptr);
        if (x == nullptr) return 0;
        const int depth = DefaultDepth(x, DefaultScreen(x));
        XCloseDisplay(x);
        return depth <= 16 ? 7 : depth > 24 ? 1 : 0;
    }();
    return tolerance;
}

// The screen's pixels are the frame's own 24 bits.
bool FrameDepth() { return DepthTolerance() == 0; }

// Until the X server has the window at its new size and SDL has seen it.
bool Resized(SDL_Window* window, int width, int height) {
    for (int i = 0; i < 200; ++i) {
        const XWindow w = XOf(window);
        XSync(w.X, False);
        SDL_PumpEvents();
        XWindowAttributes a;
        XGetWindowAttributes(w.X, w.Id, &a);
        int sdlWidth = 0, sdlHeight = 0;
        SDL_GetWindowSize(window, &sdlWidth, &sdlHeight);
        if (a.width == width && a.height == height && sdlWidth == width && sdlHeight == height) return true;
        SDL_Delay(5);
    }
    return false;
}

// The whole window painted white behind the presenter's back.
void Scribble(SDL_Window* window) {
    const XWindow w = XOf(window);
    GC gc = XCreateGC(w.X, w.Id, 0, nullptr);
    XSetForeground(w.X, gc, WhitePixel(w.X, DefaultScreen(w.X)));
    XFillRectangle(w.X, w.Id, gc, 0, 0, 10000, 10000);
    XFreeGC(w.X, gc);
    XSync(w.X, False);
}

// The X server tells the window that all of it must be drawn again, and SDL
// has passed that on.
void ExposeAll(SDL_Window* window) {
    const XWindow w = XOf(window);
    XClearArea(w.X, w.Id, 0, 0, 0, 0, True);
    XSync(w.X, False);
    SDL_PumpEvents();
}

int ChannelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return most;
}

// The CPU scaler's picture of frame in a window of width x height: the
// expected colour of each of its pixels, black in the letterbox.
struct Expected {
    int Width, Height;
    Emulated::PictureRect Area;
    std::vector<uint32_t> Picture;
    Expected(const std::vector<uint32_t>& frame, int width, int height)
        : Width(width), Height(height), Area(Emulated::FitPicture(width, height)) {
        Scaler scaler;
        scaler.Resize(Area.Width, Area.Height);
        Picture.resize(static_cast<size_t>(Area.Width) * Area.Height);
        scaler.Draw(frame.data(), Picture.data(), Area.Width);
        if (ColormapScreen()) Colours.insert(frame.begin(), frame.end());
    }
    bool Inside(int x, int y) const {
        return x >= Area.X && x < Area.X + Area.Width && y >= Area.Y && y < Area.Y + Area.Height;
    }
    uint32_t At(int x, int y) const {
        return Inside(x, y) ? Picture[static_cast<size_t>(y - Area.Y) * Area.Width + (x - Area.X)] : 0xFF000000u;
    }
    // Whether shown is what the window should show at (x, y): within
    // tolerance of the scaler's picture, or on a colormap's screen, where
    // each colour of the frame has a cell, that colour, and where the
    // picture blends two, a colour of the frame as near to the blend as any.
    bool Right(uint32_t shown, int x, int y, int tolerance) {
        const uint32_t expected = At(x, y);
        if (!ColormapScreen()) return ChannelDifference(shown, expected) <= tolerance;
        if (shown == expected) return true;
        if (!Inside(x, y) || Colours.count(shown) == 0) return false;
        auto nearest = NearestDistance.find(expected);
        if (nearest == NearestDistance.end()) {
            uint32_t best = ~0u;
            for (uint32_t c : Colours) best = std::min(best, Distance(c, expected));
            nearest = NearestDistance.emplace(expected, best).first;
        }
        return Distance(shown, expected) == nearest->second;
    }
    static uint32_t Distance(uint32_t a, uint32_t b) {
        uint32_t sum = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
            sum += static_cast<uint32_t>(d * d);
        }
        return sum;
    }
    std::set<uint32_t> Colours;  // the frame's, on a colormap's screen
    std::map<uint32_t, uint32_t> NearestDistance;
};

// How many pixels of the window are off by more than tolerance, and where
// the first is.
::testing::AssertionResult Matches(const Shown& shown, int width, int height, int tolerance,
                                   uint32_t (*expected)(const void*, int, int), const void* context) {
    if (shown.Width != width || shown.Height != height)
        return ::testing::AssertionFailure() << "the window is " << shown.Width << "x" << shown.Height;
    int wrong = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int d = ChannelDifference(shown.At(x, y), expected(context, x, y));
            worst = std::max(worst, d);
            if (d > tolerance && wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels wrong, worst channel difference " << worst
                                         << ", first at " << firstX << "," << firstY;
}

::testing::AssertionResult ShowsPicture(const Shown& shown, Expected e, int tolerance) {
    if (!ColormapScreen())
        return Matches(
            shown, e.Width, e.Height, tolerance,
            [](const void* c, int x, int y) { return static_cast<const Expected*>(c)->At(x, y); }, &e);
    if (shown.Width != e.Width || shown.Height != e.Height)
        return ::testing::AssertionFailure() << "the window is " << shown.Width << "x" << shown.Height;
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < e.Height; ++y)
        for (int x = 0; x < e.Width; ++x)
            if (!e.Right(shown.At(x, y), x, y, tolerance) && wrong++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels wrong, first at " << firstX << "," << firstY;
}

// SDL's video on the X display, once for all the tests, which each make and
// take away windows of their own.
::testing::AssertionResult VideoStarted() {
    static bool started = false;
    if (started) return ::testing::AssertionSuccess();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // As the program's probe has it: windows of the colormap's visual, not
    // the 8-bit TrueColor one SDL would take where the server has both.
    if (ColormapScreen()) {
        Display* x = XOpenDisplay(nullptr);
        if (x != nullptr) {
            SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID,
                        std::to_string(XVisualIDFromVisual(DefaultVisual(x, DefaultScreen(x)))).c_str());
            XCloseDisplay(x);
        }
    }
    if (SDL_Init(0) != 0 || SDL_VideoInit("x11") != 0) return ::testing::AssertionFailure() << SDL_GetError();
    started = true;
    return ::testing::AssertionSuccess();
}

class PresenterTest : public ::testing::TestWithParam<Presenter::Route> {
protected:
    void SetUp() override {
        if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(VideoStarted());
        Window = SDL_CreateWindow("presenter", 0, 0, 1920, 1200, SDL_WINDOW_BORDERLESS);
        ASSERT_NE(Window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        Shows.Attach(nullptr);
        if (Window != nullptr) SDL_DestroyWindow(Window);
    }
    // The route asked for, where it can be had on this display. On a screen
    // of another depth than the frame's, a route that cannot draw there (the
    // picture route, which puts the frame's pixels as they are; SDL's
    // surface at 30 bits) gives way to the server's, which converts; on a
    // colormap's, every route gives way to the picture route, which alone
    // fills the cells.
    void AttachAsked() {
        ASSERT_TRUE(Shows.Attach(Window, GetParam()));
        if (ColormapScreen()) {
            ASSERT_EQ(Shows.Using(), Presenter::Route::Picture) << Presenter::Name(Shows.Using());
            return;
        }
        if (GetParam() == Presenter::Route::Renderer && Shows.Using() != GetParam())
            GTEST_SKIP() << "no OpenGL for SDL's renderer on this display";
        if (Shows.Using() != GetParam() && !FrameDepth()) {
            ASSERT_EQ(Shows.Using(), Presenter::Route::Server) << Presenter::Name(Shows.Using());
            return;
        }
        ASSERT_EQ(Shows.Using(), GetParam());
    }
    // The X server's bilinear weights have 7 bits, the CPU scaler's 8: where
    // it blends across, a level or two apart; a renderer's the same. And what
    // the screen's depth takes off.
    int Tolerance() const {
        const Presenter::Route used = Shows.Using();
        return (used == Presenter::Route::Server || used == Presenter::Route::Renderer ? 4 : 0) + DepthTolerance();
    }
    SDL_Window* Window = nullptr;
    Presenter Shows;
};

TEST_P(PresenterTest, ShowsTheScaledPictureLetterboxedAtEachSize) {
    AttachAsked();
    if (IsSkipped()) return;
    const std::vector<uint32_t> frame = Pattern();
    // A whole multiple (1600x1200, x5 and x3) with bars at the sides, then
    // taller, smaller and wider windows: the bars move, and whatever the last
    // size left in them must be gone.
    struct Size {
        int Width, Height;
    };
    uint64_t number = 0;
    for (const Size s : {Size{1920, 1200}, Size{1280, 1024}, Size{1024, 768}, Size{1920, 1080}, Size{333, 250}}) {
        SCOPED_TRACE(::testing::Message() << s.Width << "x" << s.Height);
        SDL_SetWindowSize(Window, s.Width, s.Height);
        ASSERT_TRUE(Resized(Window, s.Width, s.Height));
        // The same frame as before, and the beam says so: the new size alone
        // must have it drawn whole.
        const std::vector<uint64_t> changed = AllNew(1);
        Shows.Present(frame.data(), ++number, changed.data());
        EXPECT_TRUE(ShowsPicture(ReadBack(Window), Expected(frame, s.Width, s.Height), Tolerance()));
    }
}

// A frame that differs from the one shown in lines 100..119 has only the
// rows of those lines drawn (the rest of the window, painted over behind
// the presenter's back, stays as it was), and the letterbox is not drawn
// with every frame; an expose has the window drawn whole again, letterbox
// too, though no new frame has come.
TEST_P(PresenterTest, DrawsOnlyWhatChangedAndTheLetterboxAfterAnExpose) {
    if (GetParam() == Presenter::Route::Renderer)
        GTEST_SKIP() << "a renderer draws the whole window with every frame, on the graphics card";
    AttachAsked();
    const int width = 1920, height = 1080;
    SDL_SetWindowSize(Window, width, height);
    ASSERT_TRUE(Resized(Window, width, height));
    const std::vector<uint32_t> first = Pattern();
    std::vector<uint32_t> second = first;
    const std::vector<uint32_t> other = Pattern(128);
    std::copy(other.begin() + 100 * Scaler::FrameWidth, other.begin() + 120 * Scaler::FrameWidth,
              second.begin() + 100 * Scaler::FrameWidth);
    std::vector<uint64_t> changed = AllNew(1);
    Shows.Present(first.data(), 1, changed.data());
    ASSERT_TRUE(ShowsPicture(ReadBack(Window), Expected(first, width, height), Tolerance()));

    Scribble(Window);
    std::fill(changed.begin() + 100, changed.begin() + 120, 2);
    Shows.Present(second.data(), 2, changed.data());
    EXPECT_FALSE(Shows.Stale());
    // The rows that show lines 100..119 are drawn, the others not; within
    // two rows of the boundary (rows there blend a changed line with one
    // that is not) either may stand.
    const Expected e(second, width, height);
    const int top = e.Area.Y + 100 * e.Area.Height / Lines, bottom = e.Area.Y + 120 * e.Area.Height / Lines;
    const Shown scribbled = ReadBack(Window);
    ASSERT_EQ(scribbled.Width, width);
    ASSERT_EQ(scribbled.Height, height);
    // The scribble is white; on a colormap's screen its cell is one of the
    // presenter's and may show another colour by now.
    const unsigned long white = WhitePixel(XOf(Window).X, DefaultScreen(XOf(Window).X));
    int drawnAmiss = 0, leftAmiss = 0;
    Expected check = e;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = scribbled.At(x, y);
            if (e.Inside(x, y) && y >= top + 2 && y < bottom - 2) {
                drawnAmiss += !check.Right(pixel, x, y, Tolerance());
            } else if (!e.Inside(x, y) || y < top - 2 || y >= bottom + 2) {
                leftAmiss += ColormapScreen() ? scribbled.Value(x, y) != white : pixel != 0xFFFFFFFFu;
            }
        }
    EXPECT_EQ(drawnAmiss, 0) << "rows that changed not drawn";
    EXPECT_EQ(leftAmiss, 0) << "rows or the letterbox drawn that did not change";

    ExposeAll(Window);
    EXPECT_TRUE(Shows.Stale());
    Shows.Present(second.data(), 3, changed.data());
    EXPECT_TRUE(ShowsPicture(ReadBack(Window), e, Tolerance())) << "not all drawn again after the expose";
    EXPECT_FALSE(Shows.Stale());
}

INSTANTIATE_TEST_SUITE_P(Routes, PresenterTest,
                         ::testing::Values(Presenter::Route::Server, Presenter::Route::Picture,
                                           Presenter::Route::Surface, Presenter::Route::Renderer),
                         [](const auto& info) { return std::string(Presenter::Name(info.param)); });

// Left to itself on a server without a graphics card (Xvfb), the presenter
// takes the cheapest way for each size and changes ways as the window is
// resized, drawing the new one whole.
TEST(Presenter, ChoosesTheCheapestWayForTheSize) {
    if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    if (!FrameDepth()) GTEST_SKIP() << "on a screen of another depth the server converts at every size";
    ASSERT_TRUE(VideoStarted());
    unsetenv("MORVENTIL_PRESENTER");
    SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, 1920, 1080, SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Presenter shows;
    ASSERT_TRUE(shows.Attach(window));
    const std::vector<uint32_t> frame = Pattern();
    const std::vector<uint64_t> changed = AllNew(1);
    struct Size {
        int Width, Height;
        Presenter::Route Way;
    };
    uint64_t number = 0;
    for (const Size s : {Size{1920, 1080, Presenter::Route::Picture}, Size{2560, 1440, Presenter::Route::Server},
                         Size{1280, 960, Presenter::Route::Picture}}) {
        SCOPED_TRACE(::testing::Message() << s.Width << "x" << s.Height);
        SDL_SetWindowSize(window, s.Width, s.Height);
        ASSERT_TRUE(Resized(window, s.Width, s.Height));
        shows.Present(frame.data(), ++number, changed.data());
        EXPECT_EQ(shows.Using(), s.Way) << Presenter::Name(shows.Using());
        EXPECT_TRUE(ShowsPicture(ReadBack(window), Expected(frame, s.Width, s.Height), 0));
    }
    shows.Attach(nullptr);
    SDL_DestroyWindow(window);
}

}  // namespace
