#include "platform/emulated/pace.h"

#include <time.h>

#include "platform/emulated/target.h"
#include "platform/emulated/emulated.h"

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
    return static_cast<int64_t>(StartWallNs + DotsToNs(clock - StartClock)) -
           static_cast<int64_t>(wall);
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
    int64_t lead = Lead(vga.Clock, wall);
    if (lead < -GiveUpNs) {
        Restart(vga);
        return;
    }
    if (lead <= SlackNs) return;
    // Ahead: the beam draws what it has reached, and the display is served,
    // until wall time has come level with the adapter.
    const bool display = !Scripted();
    while (lead > 0) {
        if (!display) {
            Sleep(lead);
        } else {
            vga.Scan();
            Target::Service(vga);
            int64_t wait = lead;
            const uint64_t refresh = Target::NextRefreshDueNs(vga);
            wall = Now();
            if (refresh != UINT64_MAX) {
                const int64_t untilRefresh = static_cast<int64_t>(refresh - wall);
                if (untilRefresh < wait) wait = untilRefresh > 0 ? untilRefresh : 0;
            }
            if (wait > 0) Target::WaitForEvents(static_cast<uint64_t>(wait));
        }
        wall = Now();
        lead = Lead(vga.Clock, wall);
    }
}

}  // namespace Pace
}  // namespace Emulated
