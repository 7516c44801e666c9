#include "platform/desktop/frames.h"

#include <SDL.h>
#include <time.h>

#include "platform/desktop/presenter.h"
#include "platform/desktop/refresh.h"
#include "platform/desktop/refresh_rate.h"
#include "platform/desktop/window_system.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/pace.h"
#include "platform/emulated/shown.h"
#include "platform/emulated/target.h"
#include "program/library/runtime.h"

namespace Host {

namespace {

SDL_Window* Showing = nullptr;
Presenter* Shows = nullptr;
Refresh Timing;
RefreshRate Rate;
uint64_t ShownFrame = 0;
uint64_t Shown = 0;
bool Readied = false;  // what can wait until the program first waits is done
uint64_t NextTakeNs = 0;
// The window's events are taken at most once a millisecond between waits:
// often enough for a key to be seen at once, rarely enough to cost nothing.
constexpr uint64_t TakeIntervalNs = 1000000;

uint64_t Now() { return Emulated::Target::WallNs(); }

// Whether the beam has a frame the window has not shown, or the window must
// be drawn again.
bool Fresh(const Emulated::Vga& vga) { return vga.FramesCompleted() != ShownFrame || Shows->Stale(); }

void Take() {
    TakeEvents();
    if (const uint64_t measured = Rate.Measured()) Timing.Change(measured);
}

}  // namespace

void ShowOn(SDL_Window* window, Presenter* presenter) {
    Rate.Stop();
    Showing = window;
    Shows = presenter;
    WindowSystem::WaitOn(window);
    ShownFrame = 0;
    Shown = 0;
    NextTakeNs = 0;
    if (Showing == nullptr) return;
    // The display's refresh is asked for while the program first waits.
    Timing.Start(0);
    Readied = false;
}

uint64_t FramesShown() { return Shown; }

}  // namespace Host

namespace Emulated::Target {

using namespace Host;

uint64_t WallNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

void Service(const Vga& vga) {
    if (Showing == nullptr) return;
    const uint64_t wall = Now();
    if (wall >= NextTakeNs) {
        NextTakeNs = wall + TakeIntervalNs;
        Take();
        if (Showing == nullptr) return;
    }
    if (vga.FramesCompleted() == 0) {
        // Nothing drawn yet: the window stays black, drawn again if it has to be.
        if (Shows->Stale()) Shows->Present(nullptr);
        return;
    }
    // Where emulated time stands, in wall time: a frame is shown at the
    // moment its refresh falls on in the beam's time.
    const uint64_t now = Pace::WallNsAt(vga.Clock);
    if (!Timing.Due(now, Fresh(vga))) return;
    const Emulated::ShownFrames& shown = Emulated::Shown();
    Shows->Present(shown.Frame(), vga.FramesCompleted(), shown.LinesChanged());
    ShownFrame = vga.FramesCompleted();
    ++Host::Shown;
    Timing.Shown(now);
}

uint64_t NextRefreshDueNs(const Vga& vga) {
    if (Showing == nullptr) return UINT64_MAX;
    return Timing.Next(Pace::WallNsAt(vga.Clock), Fresh(vga), Pace::WallNsAt(vga.NextFrameDone()));
}

void WaitForEvents(uint64_t ns) {
    const uint64_t deadline = Now() + ns;
    if (Showing == nullptr) {
        const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        nanosleep(&t, nullptr);
        return;
    }
    if (!Readied) {
        // Before the first frame: the program waits for it anyway.
        Readied = true;
        Shows->Ready();
        Timing.Change(Rate.Reported(Showing));
    }
    // Until the deadline or input: anything else the display sends (the X
    // server telling it has read a picture, an expose) is taken and the
    // wait goes on.
    const int keys = KeystrokesQueued();
    const bool broke = BreakPending;
    for (uint64_t now = Now(); now < deadline && KeystrokesQueued() == keys && BreakPending == broke; now = Now()) {
        WindowSystem::WaitForDisplay(deadline - now);
        Take();
        if (Showing == nullptr) return;
    }
    // The wait watched the display until now: the next Service need not look again at once.
    NextTakeNs = Now() + TakeIntervalNs;
}

}  // namespace Emulated::Target
