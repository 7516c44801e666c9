#include "platform/desktop/refresh.h"

namespace Host {

void Refresh::Start(uint64_t intervalNs) {
    Interval = intervalNs > 0 ? intervalNs : UsualNs;
    NextRefresh = 0;
    Started = false;
}

void Refresh::Change(uint64_t intervalNs) {
    if (intervalNs == 0) return;
    if (Started) NextRefresh = NextRefresh - Interval + intervalNs;
    Interval = intervalNs;
}

void Refresh::Shown(uint64_t now) {
    if (!Started) {
        Started = true;
        NextRefresh = now + Interval;
        return;
    }
    if (EveryFrame()) return;
    // The next refresh in the display's rhythm; after a stall, from now.
    NextRefresh += Interval;
    if (NextRefresh <= now) NextRefresh = now + Interval;
}

uint64_t Refresh::Next(uint64_t now, bool fresh, uint64_t frameDone) const {
    const uint64_t ready = fresh ? now : frameDone;
    if (EveryFrame() || !Started) return ready;
    if (ready <= NextRefresh) return NextRefresh;
    // The first refresh at which that frame is there.
    return NextRefresh + (ready - NextRefresh + Interval - 1) / Interval * Interval;
}

}  // namespace Host
