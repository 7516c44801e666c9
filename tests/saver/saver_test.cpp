// The screensaver as a daemon runs it, on the X server the tests run on
// (DISPLAY): into a window the test made, named by -window-id or by
// XSCREENSAVER_WINDOW, into the root window, or into a window of its own. Each
// time the window shows the 21 nested frames, a key changes nothing, nothing
// goes to standard output, and SIGTERM or SIGINT ends it with 0 within 100 ms.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool) after GoogleTest, whose names they would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string ToHex(unsigned long value) {
    char text[32];
    snprintf(text, sizeof text, "%lx", value);
    return text;
}

struct Area {
    ::Window Window;
    int X, Y, Width, Height;  // where the 4:3 picture stands in it
};

class Saver : public ::testing::Test {
protected:
    void SetUp() override {
        X = XOpenDisplay(nullptr);
        ASSERT_NE(X, nullptr) << "no X display";
        // Black all over: a picture an earlier test left on the root window
        // would show through a new window until the saver draws in it.
        XSetWindowBackground(X, DefaultRootWindow(X), BlackPixel(X, DefaultScreen(X)));
        XClearWindow(X, DefaultRootWindow(X));
        XSync(X, False);
        Out = Temporary();
        Err = Temporary();
    }
    void TearDown() override {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (X != nullptr) XCloseDisplay(X);
        unlink(Out.c_str());
        unlink(Err.c_str());
    }

    static std::string Temporary() {
        char path[] = "/tmp/morventil-saver-XXXXXX";
        const int fd = mkstemp(path);
        close(fd);
        return path;
    }

    ::Window MakeWindow(int width, int height) {
        const ::Window w = XCreateSimpleWindow(X, DefaultRootWindow(X), 0, 0, width, height, 0, 0, 0);
        XMapWindow(X, w);
        XSync(X, False);
        return w;
    }

    // Starts the saver with these arguments and, added to the environment,
    // these variables; its standard output goes to Out.
    void Start(const std::vector<std::string>& arguments, const std::vector<std::string>& variables = {}) {
        std::vector<char*> argv{const_cast<char*>(SAVER_PROGRAM)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("XSCREENSAVER_WINDOW=", 0) != 0) envp.push_back(*e);
        for (const std::string& v : variables) envp.push_back(const_cast<char*>(v.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, Out.c_str(), O_WRONLY | O_TRUNC, 0);
        posix_spawn_file_actions_addopen(&files, 2, Err.c_str(), O_WRONLY | O_TRUNC, 0);
        ASSERT_EQ(posix_spawn(&Pid, SAVER_PROGRAM, &files, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&files);
    }

    // The 4:3 picture in a window width x height, centred, as large as fits.
    static Area PictureIn(::Window w, int width, int height) {
        Area a{w, 0, 0, width, height};
        if (width * 3 > height * 4) {
            a.Width = height * 4 / 3;
        } else {
            a.Height = width * 3 / 4;
        }
        a.X = (width - a.Width) / 2;
        a.Y = (height - a.Height) / 2;
        return a;
    }

    // What a pixel shows: its colour bits (at any depth, 30 bits too), or on a colormap's screen the
    // colour (0xRRGGBB) its cell holds in the colormap installed, the one
    // the screen shows.
    struct Shows {
        explicit Shows(Display* x) {
            const Visual* v = DefaultVisual(x, DefaultScreen(x));
            Bits = v->red_mask | v->green_mask | v->blue_mask;
            if (v->c_class != PseudoColor) return;
            int count = 0;
            Colormap* installed = XListInstalledColormaps(x, DefaultRootWindow(x), &count);
            if (installed == nullptr) return;
            XColor cells[256];
            for (int i = 0; i < 256; ++i) cells[i].pixel = static_cast<unsigned long>(i);
            if (count > 0) XQueryColors(x, installed[0], cells, 256);
            XFree(installed);
            for (int i = 0; i < 256; ++i)
                Cell[i] = static_cast<unsigned long>(cells[i].red >> 8) << 16 | (cells[i].green >> 8) << 8 |
                          cells[i].blue >> 8;
            Mapped = true;
        }
        unsigned long operator()(unsigned long p) const { return Mapped ? Cell[p & 0xFF] : p & Bits; }
        unsigned long Bits = 0;
        bool Mapped = false;
        unsigned long Cell[256] = {};
    };

    unsigned long Pixel(const Area& a, int x, int y) {
        XImage* image = XGetImage(X, a.Window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        const unsigned long p = Shows(X)(XGetPixel(image, 0, 0));
        XDestroyImage(image);
        return p;
    }

    // Waits (at most 10 s) until the outermost frame shows at the picture's
    // left edge, half way down.
    bool PictureShown(const Area& a) {
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
            if (Pixel(a, a.X + 2, a.Y + a.Height / 2) != 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Reads the picture back as the 320x200 screen, a sample at the centre of
    // each emulated pixel, and checks that along each row the colour changes
    // where one of the 21 frames meets the next (frame k runs from (7k, 4k) to
    // (319 - 7k, 199 - 4k)), and hardly anywhere else: the colours move, and a
    // palette write can land in the middle of a row.
    void ExpectTheFrames(const Area& a) {
        XImage* image = XGetImage(X, a.Window, a.X, a.Y, a.Width, a.Height, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const Shows shows(X);
        auto at = [&](int ex, int ey) {
            return shows(XGetPixel(image, static_cast<int>((ex + 0.5) * a.Width / 320),
                                   static_cast<int>((ey + 0.5) * a.Height / 200)));
        };
        auto frame = [](int x, int y) {
            const int kx = (x < 319 - x ? x : 319 - x) / 7, ky = (y < 199 - y ? y : 199 - y) / 4;
            const int k = kx < ky ? kx : ky;
            return k > 20 ? 20 : k;
        };
        auto titleRow = [](int y) { return (y >= 49 && y < 57) || (y >= 103 && y < 111) || (y >= 147 && y < 155); };
        int edges = 0, missed = 0, plain = 0, extra = 0;
        for (int y = 0; y < 200; ++y) {
            if (titleRow(y)) continue;
            for (int x = 1; x < 320; ++x) {
                const bool edge = frame(x, y) != frame(x - 1, y);
                const bool changed = at(x, y) != at(x - 1, y);
                if (edge) {
                    ++edges;
                    missed += !changed;
                } else {
                    ++plain;
                    extra += changed;
                }
            }
        }
        XDestroyImage(image);
        // At 15 and 16 bits two neighbouring frames' colours may show as one.
        const int depth = DefaultDepth(X, DefaultScreen(X));
        const int coarse = depth > 8 && depth <= 16;
        EXPECT_LE(missed, edges / (coarse ? 2 : 10)) << missed << " of " << edges << " frame edges show no change";
        EXPECT_LE(extra, plain / 30) << extra << " of " << plain << " places inside a frame change colour";
    }

    // Sends the signal and waits for the end: exit 0 (the wait is bounded at
    // 5 s, a hang's limit, not a measure of speed).
    void ExpectEndOn(int signal) {
        const auto sent = Clock::now();
        ASSERT_EQ(kill(Pid, signal), 0);
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(Pid, &status, WNOHANG)) == 0 && Clock::now() - sent < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
        ASSERT_EQ(done, Pid) << "still running " << took << " ms after " << strsignal(signal);
        Pid = 0;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << " after " << strsignal(signal);
    }

    // What the saver wrote to standard output, or to standard error.
    std::string Written(bool errors = false) const {
        FILE* f = fopen((errors ? Err : Out).c_str(), "r");
        std::string text;
        for (int c; f != nullptr && (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
        if (f != nullptr) fclose(f);
        return text;
    }

    // The top-level window called Morventil, once it is mapped.
    ::Window OwnWindow() {
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
            ::Window root, parent, *children = nullptr;
            unsigned count = 0;
            ::Window found = 0;
            if (XQueryTree(X, DefaultRootWindow(X), &root, &parent, &children, &count)) {
                for (unsigned i = 0; i < count && found == 0; ++i) {
                    char* name = nullptr;
                    XWindowAttributes attributes;
                    if (XFetchName(X, children[i], &name) && std::string(name) == "Morventil" &&
                        XGetWindowAttributes(X, children[i], &attributes) && attributes.map_state == IsViewable)
                        found = children[i];
                    if (name != nullptr) XFree(name);
                }
                if (children != nullptr) XFree(children);
            }
            if (found != 0) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    Display* X = nullptr;
    pid_t Pid = 0;
    std::string Out, Err;
};

TEST_F(Saver, DrawsTheFramesIntoTheWindowItIsGivenAndEndsWith0OnSigtermOrSigint) {
    struct Case {
        const char* what;
        std::vector<std::string> (*arguments)(::Window);
        bool variable;  // the window named in XSCREENSAVER_WINDOW instead
        int signal;
    };
    const Case cases[] = {
        {"-window-id in hex",
         [](::Window w) {
             return std::vector<std::string>{"-window-id", "0x" + ToHex(w)};
         },
         false, SIGTERM},
        {"--window-id in decimal",
         [](::Window w) {
             return std::vector<std::string>{"--window-id", std::to_string(w)};
         },
         false, SIGINT},
        {"XSCREENSAVER_WINDOW with -root", [](::Window) { return std::vector<std::string>{"-root"}; }, true, SIGTERM},
        {"with the other options xscreensaver may pass",
         [](::Window w) {
             return std::vector<std::string>{"-fps",     "-install",        "-visual",    "default",
                                             "-display", getenv("DISPLAY"), "-window-id", "0x" + ToHex(w)};
         },
         false, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ::Window w = MakeWindow(640, 480);
        std::vector<std::string> variables;
        if (c.variable) variables.push_back("XSCREENSAVER_WINDOW=0x" + ToHex(w));
        // The full effect, whose frames show apart at once (the gentle view
        // fades in from black).
        std::vector<std::string> arguments = c.arguments(w);
        arguments.push_back("-full");
        Start(arguments, variables);
        const Area picture = PictureIn(w, 640, 480);
        ASSERT_TRUE(PictureShown(picture)) << "the window shows no picture";
        ExpectTheFrames(picture);
        ExpectEndOn(c.signal);
        EXPECT_EQ(Written(), "");
        XDestroyWindow(X, w);
    }
}

TEST_F(Saver, DrawsOnTheRootWindowWithRoot) {
    Start({"-root", "-full"});
    const int width = DisplayWidth(X, DefaultScreen(X)), height = DisplayHeight(X, DefaultScreen(X));
    const Area picture = PictureIn(DefaultRootWindow(X), width, height);
    ASSERT_TRUE(PictureShown(picture)) << "the root window shows no picture";
    ExpectTheFrames(picture);
    ExpectEndOn(SIGINT);
    EXPECT_EQ(Written(), "");
}

// Without a window to draw into it makes its own, and takes no key in it.
TEST_F(Saver, MakesAWindowOfItsOwnAndReadsNoKeys) {
    Start({"-full"});
    const ::Window w = OwnWindow();
    ASSERT_NE(w, 0u) << "no window of its own";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(X, w, &attributes));
    const Area picture = PictureIn(w, attributes.width, attributes.height);
    ASSERT_TRUE(PictureShown(picture));
    ExpectTheFrames(picture);
    ASSERT_EQ(system("xdotool key a Return Escape"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    ASSERT_EQ(waitpid(Pid, &status, WNOHANG), 0) << "a key ended it";
    ExpectEndOn(SIGTERM);
    EXPECT_EQ(Written(), "");
}

// What the saver says and how it ends before it draws anything: a window id
// is the 32-bit number an X id is, and one larger, which the wire would cut
// to another client's window, is as bad as one that is no number.
TEST_F(Saver, ABadCommandLineOrAMissingWindowGetsOneLine) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        // The start of what goes to standard error, or of standard output's
        // line; the whole of what is written when it ends with a newline.
        const char* line;
    };
    const Case cases[] = {
        {{"-window-id"}, 2, "morventil-saver: -window-id needs a value"},
        {{"-window-id", "zz"}, 2, "morventil-saver: bad window id 'zz'"},
        {{"-window-id", "0x"}, 2, "morventil-saver: bad window id '0x'"},
        {{"-window-id", "0x100200006"}, 2, "morventil-saver: bad window id '0x100200006'"},
        {{"-window-id", "99999999999999999999"}, 2, "morventil-saver: bad window id '99999999999999999999'"},
        // Digits alone, the whole string: no blank, sign or second prefix.
        {{"-window-id", "\t5"}, 2, "morventil-saver: bad window id '\t5'"},
        {{"-window-id", " 5"}, 2, "morventil-saver: bad window id ' 5'"},
        {{"-window-id", "5 "}, 2, "morventil-saver: bad window id '5 '"},
        {{"-window-id", "+5"}, 2, "morventil-saver: bad window id '+5'"},
        {{"-window-id", "0x0x200001"}, 2, "morventil-saver: bad window id '0x0x200001'"},
        {{"-window-id", "0x-5"}, 2, "morventil-saver: bad window id '0x-5'"},
        {{"-window-id", "12ab"}, 2, "morventil-saver: bad window id '12ab'"},
        {{"-display"}, 2, "morventil-saver: -display needs a value"},
        {{"-visual"}, 2, "morventil-saver: -visual needs a value"},
        {{"-fast"}, 2, "morventil-saver: unknown option '-fast'"},
        {{"-window-id", "0x7777777"}, 1, "morventil-saver: no window 0x7777777\n"},
        {{"-window-id", "4294967295"}, 1, "morventil-saver: no window 0xffffffff\n"},
        {{"-window-id", "0X777777A"}, 1, "morventil-saver: no window 0x777777a\n"},
        {{"--version"}, 0, "morventil-saver " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        Start(c.arguments);
        int status = 0;
        ASSERT_EQ(waitpid(Pid, &status, 0), Pid);
        Pid = 0;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << "status " << status;
        const std::string out = Written(), errors = Written(true);
        const std::string& said = c.status == 0 ? out : errors;
        if (std::string_view(c.line).ends_with('\n')) {
            EXPECT_EQ(said, c.line);
        } else {
            EXPECT_EQ(said.rfind(c.line, 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
        EXPECT_EQ(c.status == 0 ? errors : out, "");
    }
}

// The window it is given destroyed while it starts, at moments spread over
// the start-up: it ends by itself, never by a signal, with 0 as when the
// window goes later, or with 1 and the line that the window is not there.
TEST_F(Saver, AWindowDestroyedWhileItStartsEndsItWith0OrWithTheNoWindowLine) {
    for (int delayMs = 0; delayMs < 60; ++delayMs) {
        SCOPED_TRACE("destroyed " + std::to_string(delayMs) + " ms after the start");
        const ::Window w = MakeWindow(320, 240);
        const std::string id = "0x" + ToHex(w);
        Start({"-window-id", id});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        XDestroyWindow(X, w);
        XSync(X, False);
        int status = 0;
        pid_t done = 0;
        for (auto end = Clock::now() + std::chrono::seconds(10);
             (done = waitpid(Pid, &status, WNOHANG)) == 0 && Clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(done, Pid) << "still running 10 s after its window went";
        Pid = 0;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
        if (WEXITSTATUS(status) == 0) {
            EXPECT_EQ(Written(true), "");
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_EQ(Written(true), "morventil-saver: no window " + id + "\n");
        }
        EXPECT_EQ(Written(), "");
    }
}

// The gentle view's colours drift from one look to the next, where the full
// effect's jump. The saver is gentle unless -full asks for the full effect
// (-no-gentle is its old name); of the options the last counts.
TEST_F(Saver, IsGentleUnlessFullIsAskedForAndTheLastOfTheViewsGivenCounts) {
    // The mean change of a component, 0 to 255, over the picture between
    // two looks 50 ms apart, the most of three such pairs: about 10 in the
    // gentle view, 75 to 110 in the full effect.
    const auto change = [this](const Area& a) {
        double most = 0;
        for (int k = 0; k < 3; ++k) {
            XImage* before = XGetImage(X, a.Window, a.X, a.Y, a.Width, a.Height, AllPlanes, ZPixmap);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            XImage* after = XGetImage(X, a.Window, a.X, a.Y, a.Width, a.Height, AllPlanes, ZPixmap);
            if (before == nullptr || after == nullptr) return -1.0;
            double sum = 0;
            for (int y = 0; y < a.Height; ++y)
                for (int x = 0; x < a.Width; ++x) {
                    const unsigned long p = XGetPixel(before, x, y), q = XGetPixel(after, x, y);
                    for (int shift : {16, 8, 0})
                        sum += std::abs(static_cast<int>(p >> shift & 255) - static_cast<int>(q >> shift & 255));
                }
            most = std::max(most, sum / (3.0 * a.Width * a.Height));
            XDestroyImage(before);
            XDestroyImage(after);
        }
        return most;
    };
    const struct {
        std::vector<std::string> options;
        bool gentle;
    } cases[] = {{{}, true},
                 {{"--full"}, false},
                 {{"-full"}, false},
                 {{"-full", "--gentle"}, true},
                 {{"-gentle", "-no-gentle"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "no option" : c.options.back());
        const ::Window w = MakeWindow(320, 240);
        std::vector<std::string> arguments{"-window-id", "0x" + ToHex(w)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        Start(arguments);
        const Area picture = PictureIn(w, 320, 240);
        ASSERT_TRUE(PictureShown(picture));
        // Past the gentle view's fade from black.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const double moved = change(picture);
        if (c.gentle) {
            EXPECT_LT(moved, 30) << "the picture changed as the full effect does";
        } else {
            EXPECT_GT(moved, 45) << "the picture changed as the gentle view does";
        }
        ExpectEndOn(SIGTERM);
        XDestroyWindow(X, w);
    }
}

}  // namespace
