// The desktop's display check (probe.h). An X display is asked on a thread
// of its own, so that one that takes the connection and never answers cannot
// hold the start-up.
#include "platform/desktop/probe.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <setjmp.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/host.h"
#include "platform/unix/x11_image.h"

namespace Host {

namespace {

// How long the X display has to answer. A server that takes the connection
// and never replies would otherwise hold the start-up (Xlib's, and SDL's
// after it) for ever.
constexpr auto AnswerWithin = std::chrono::seconds(2);

// What the X display said, asked on a thread of its own.
struct XAnswer {
    Display* Connection = nullptr;  // left open for the caller to close
    bool Answers = false;
    bool WindowManager = false;  // one announces itself on the root window
    bool WindowThere = false;    // the window the binding names exists
    bool Drawable = false;       // the window to be drawn on has a visual the presenter can draw
    VisualID Colormapped = 0;    // the screen's default visual, where it is a colormap's
    ::Window Root = 0;
    int Screen = 0;  // the screen DISPLAY names (":0.1" is screen 1)
};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The X server going away while it is asked. Xlib's own handler would print
// and end the process with 1; instead the display counts as none. On the
// thread asking it, the answer is none and the thread stays where it is
// (Xlib must not be returned to); in SDL's start-up on it, StartVideo gives
// up there and then.
thread_local bool AskingThread = false;
sigjmp_buf* GiveUp = nullptr;  // while SDL starts on the X server
void AnsweredNone();
int LostWhileAsked(Display*) {
    if (AskingThread) {
        AnsweredNone();
        for (;;) pause();
    }
    if (GiveUp != nullptr) siglongjmp(*GiveUp, 1);
    CannotStart(DisplayLost);
}

XAnswer AskX(unsigned long window) {
    XAnswer answer;
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return answer;
    // Xlib turns a screen number beyond the display's away, but takes a
    // negative one (":0.-1") as it is, and every look at the screen then
    // reads outside its list: a screen the display does not have is no
    // display.
    if (DefaultScreen(x) < 0 || DefaultScreen(x) >= ScreenCount(x)) {
        XCloseDisplay(x);
        return answer;
    }
    answer.Answers = true;
    answer.Root = DefaultRootWindow(x);
    answer.Screen = DefaultScreen(x);
    answer.WindowManager = X11::WindowManagerAnnounced(x, answer.Root);
    // A window of its own has the screen's default visual, as the root has.
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    XWindowAttributes attributes;
    answer.WindowThere = XGetWindowAttributes(x, window != 0 ? window : answer.Root, &attributes) != 0;
    XSetErrorHandler(previous);
    answer.Drawable = answer.WindowThere && X11::CanDrawOn(x, attributes.visual, attributes.depth);
    if (answer.Drawable && window == 0 && X11::Colormapped(attributes.visual, attributes.depth))
        answer.Colormapped = XVisualIDFromVisual(attributes.visual);
    answer.Connection = x;
    return answer;
}

// Asks the X display, waiting at most AnswerWithin. A display that has not
// answered by then counts as none; the thread asking it is left behind,
// blocked, and goes with the process, which ends for want of a display.
// Nothing else uses Xlib while the thread runs.
struct Asking {
    std::mutex Lock;
    std::condition_variable Done;
    bool Answered = false;
    XAnswer Answer;
};
Asking* const TheAsking = new Asking;  // outlives a thread left behind

void Answer(const XAnswer& answer) {
    std::lock_guard<std::mutex> done(TheAsking->Lock);
    TheAsking->Answer = answer;
    TheAsking->Answered = true;
    TheAsking->Done.notify_one();
}

void AnsweredNone() { Answer(XAnswer()); }

XAnswer AskXInTime(unsigned long window) {
    Asking* const asking = TheAsking;
    std::unique_lock<std::mutex> lock(asking->Lock);
    asking->Answered = false;
    std::thread([window] {
        AskingThread = true;
        Answer(AskX(window));
    }).detach();
    if (!asking->Done.wait_for(lock, AnswerWithin, [asking] { return asking->Answered; })) return XAnswer();
    return asking->Answer;
}

// SDL's drivers that draw nowhere a person can see: with them there is no display.
bool Unseen(const std::string& driver) {
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (strcasecmp(driver.c_str(), name) == 0) return true;
    return false;
}

// The drivers to try, in order. SDL_VIDEODRIVER, where the user sets it,
// names them (SDL's list, separated by commas); otherwise the drivers of a
// real display, Wayland only where a session has its runtime directory,
// which its client library otherwise complains about. A window given by its
// X id is on X.
std::vector<std::string> Drivers() {
    const Screen shows = Bound().Shows;
    if (shows == Screen::Foreign || shows == Screen::Root) return {"x11"};
    const char* chosen = getenv("SDL_VIDEODRIVER");
    std::vector<std::string> drivers;
    if (chosen != nullptr && *chosen != 0) {
        std::string list = chosen;
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(',', start), list.size());
            if (end > start) drivers.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return drivers;
    }
    drivers.push_back("x11");
    if (getenv("XDG_RUNTIME_DIR") != nullptr) drivers.push_back("wayland");
    drivers.push_back("KMSDRM");
    return drivers;
}

// Starts SDL's video on the driver and, on X, then lets go of the answering
// connection: only once SDL holds its own, as an X server whose last client
// leaves starts over, and for that moment takes no connection. The server
// gone meanwhile sets lost, and nothing more is asked of SDL or Xlib, which
// are left as they stood.
bool StartOn(const char* driver, Display* asked, bool* lost) {
    static sigjmp_buf gone;
    if (asked != nullptr) {
        if (sigsetjmp(gone, 1) != 0) {
            GiveUp = nullptr;
            *lost = true;
            return false;
        }
        GiveUp = &gone;
    }
    const bool started = SDL_VideoInit(driver) == 0;
    if (asked != nullptr) XCloseDisplay(asked);
    GiveUp = nullptr;
    return started;
}

}  // namespace

DisplayFound StartVideo() {
    DisplayFound found;
    // The run's own handlers stay in charge of SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A display that closes the connection makes the next write to it fail
    // (EPIPE), which Xlib reports as the connection lost; the signal that
    // comes with it would end the process without a word.
    signal(SIGPIPE, SIG_IGN);
    if (SDL_Init(0) != 0) return found;
    XSetIOErrorHandler(LostWhileAsked);
    const Binding& binding = Bound();
    for (const std::string& driver : Drivers()) {
        if (Unseen(driver)) continue;
        const bool x11 = strcasecmp(driver.c_str(), "x11") == 0;
        // Wayland and KMSDRM place full-screen windows themselves.
        found.WindowManager = !x11;
        Display* asked = nullptr;
        if (x11) {
            const XAnswer answer = AskXInTime(binding.Shows == Screen::Foreign ? binding.Window : 0);
            if (!answer.Answers) continue;
            asked = answer.Connection;
            if (binding.Shows == Screen::Foreign && !answer.WindowThere) {
                XCloseDisplay(asked);
                SDL_Quit();
                DisplayFound missing;
                missing.WindowMissing = true;
                return missing;
            }
            // A display whose pixels the picture cannot be put in is no
            // display for it.
            if (!answer.Drawable) {
                XCloseDisplay(asked);
                continue;
            }
            found.WindowManager = answer.WindowManager;
            found.Root = answer.Root;
            // SDL 2 tells the screens of an X display apart by position
            // alone, through RandR, and every screen starts at 0,0: its
            // windows would open on the first screen whatever DISPLAY
            // names. Without RandR it knows the screen named alone, whose
            // size is then the desktop's (the refresh rate is asked of
            // RandR apart from SDL).
            if (answer.Screen != 0) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
            // SDL would make its windows of a depth's TrueColor visual
            // where the server has one beside the colormap's (Xvfb's 8 bits
            // have 3 bits of red and green and 2 of blue): the colormap's
            // shows the picture's own colours.
            if (answer.Colormapped != 0)
                SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(answer.Colormapped).c_str());
        }
        bool lost = false;
        const bool started = StartOn(driver.c_str(), asked, &lost);
        if (lost) return DisplayFound();
        if (started) {
            found.Present = true;
            found.X11 = x11;
            return found;
        }
    }
    SDL_Quit();
    return DisplayFound();
}

}  // namespace Host
