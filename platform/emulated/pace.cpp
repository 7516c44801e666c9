// Holds the emulated adapter's time in step with wall time. The adapter's
// clock moves only by the bus time of port writes; here, after each write,
// the target's wall clock is compared with it now and then. While the
// program is behind wall time it runs on without waiting: the beam's lines
// depend only on emulated time, so catching up never changes what it drew.
// Once it has come level, it waits inside the write: the display is served
// (input, and the newest complete frame when the display wants one) on the
// program's own thread, which owns the display, and the wait lasts until the
// display next wants a frame or input arrives. So the program runs in short
// bursts, one for each frame the display shows, and the process wakes about
// once a frame; emulated time stays behind wall time by at most a refresh.
#include "platform/emulated/pace.h"

#include <time.h>

#include <algorithm>

#include "platform/emulated/emulated.h"
#include "platform/emulated/target.h"

namespace Emulated {

namespace {

bool Started = false;
uint64_t StartWallNs = 0;
uint64_t StartClock = 0;
uint64_t NextCheck = 0;

// The clock the pacing keeps to: the script's, or the target's.
uint64_t Now() {
    if (Scripted() && CurrentScript().WallNs != nullptr) return CurrentScript().WallNs();
    return Target::WallNs();
}

// A wait with no display to serve.
void Sleep(int64_t ns) {
    if (Scripted() && CurrentScript().SleepNs != nullptr) return CurrentScript().SleepNs(static_cast<uint64_t>(ns));
    const timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&t, nullptr);
}

int64_t Lead(uint64_t clock, uint64_t wall) {
    return static_cast<int64_t>(StartWallNs + DotsToNs(clock - StartClock)) - static_cast<int64_t>(wall);
}

}  // namespace

int64_t EmulatedLeadNs() { return Started ? Lead(TheVga().Clock, Now()) : 0; }

namespace Pace {

void Restart(const Vga& vga) {
    Started = true;
    StartWallNs = Now();
    StartClock = vga.Clock;
    NextCheck = vga.Clock + CheckDots;
}

void Keep(Vga& vga) {
    if (Scripted() && !CurrentScript().PaceToWallTime) return;
    if (vga.Clock < NextCheck && Started) return;
    NextCheck = vga.Clock + CheckDots;
    uint64_t wall = Now();
    if (!Started) Restart(vga);
    const int64_t lead = Lead(vga.Clock, wall);
    if (lead < -GiveUpNs) {
        Restart(vga);
        return;
    }
    if (lead <= SlackNs) return;
    // Level with wall time: the beam draws what it has reached, the display
    // is served, and the program waits for the display's next frame.
    if (Scripted() && !CurrentScript().ServeDisplay) {
        Sleep(lead);
        return;
    }
    if (KeystrokesQueued() > 0 && lead < KeyLeadNs) return;
    vga.Scan();
    Target::Service(vga);
    const uint64_t due = Target::NextRefreshDueNs(vga);
    wall = Now();
    // A display that does not tell when it next wants a frame (a web page,
    // whose refresh ends the wait itself) is waited for a while past level.
    uint64_t wait = static_cast<uint64_t>(lead) + UntoldWaitNs;
    if (due != UINT64_MAX) wait = due > wall ? std::min(due - wall, LongestWaitNs) : 0;
    if (wait > 0) Target::WaitForEvents(wait);
}

uint64_t WallNsAt(uint64_t clock) { return StartWallNs + DotsToNs(clock - StartClock); }

}  // namespace Pace
}  // namespace Emulated
