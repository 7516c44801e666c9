#include "platform/host/pace.h"

#include <time.h>

#include "platform/host/host.h"
#include "platform/host/window.h"

namespace Host {

namespace {

// Ahead by up to this much the program runs on: the waits stay few and long
// enough to cost little, and a frame is never shown more than this early.
// Keys do not wait for it: a wait ends as soon as the window has an event.
constexpr int64_t SlackNs = 5000000;
// Wall time is looked at once per this much emulated time.
constexpr uint64_t CheckDots = NsToDots(500000);
// Behind by more than this (the process was stopped, the machine slept),
// emulated time resumes from now instead of racing to catch up.
constexpr int64_t GiveUpNs = 250000000;

bool Started = false;
uint64_t StartWallNs = 0;
uint64_t StartClock = 0;
uint64_t NextCheck = 0;


int64_t Lead(uint64_t clock, uint64_t wall) {
    return static_cast<int64_t>(StartWallNs + DotsToNs(clock - StartClock)) -
           static_cast<int64_t>(wall);
}

void SleepNs(int64_t ns) {
    const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&t, nullptr);
}

}  // namespace

int64_t EmulatedLeadNs() { return Started ? Lead(TheVga().Clock, Pace::WallNs()) : 0; }

namespace Pace {

uint64_t WallNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

void Restart(const Vga& vga) {
    Started = true;
    StartWallNs = WallNs();
    StartClock = vga.Clock;
    NextCheck = vga.Clock + CheckDots;
}

void Keep(Vga& vga) {
    if (Scripted() && !CurrentScript().PaceToWallTime) return;
    if (vga.Clock < NextCheck && Started) return;
    NextCheck = vga.Clock + CheckDots;
    uint64_t wall = WallNs();
    if (!Started) Restart(vga);
    int64_t lead = Lead(vga.Clock, wall);
    if (lead < -GiveUpNs) {
        Restart(vga);
        return;
    }
    if (lead <= SlackNs) return;
    // Ahead: the beam draws what it has reached, and the window is served,
    // until wall time has come level with the adapter.
    const bool window = !Scripted();
    while (lead > 0) {
        if (!window) {
            SleepNs(lead);
        } else {
            vga.Scan();
            Window::Service(vga);
            int64_t wait = lead;
            const uint64_t refresh = Window::NextRefreshDueNs(vga);
            wall = WallNs();
            if (refresh != UINT64_MAX) {
                const int64_t untilRefresh = static_cast<int64_t>(refresh - wall);
                if (untilRefresh < wait) wait = untilRefresh > 0 ? untilRefresh : 0;
            }
            if (wait > 0) Window::WaitForEvents(static_cast<uint64_t>(wait));
        }
        wall = WallNs();
        lead = Lead(vga.Clock, wall);
    }
}

}  // namespace Pace
}  // namespace Host
