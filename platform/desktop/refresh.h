// When a window shows the beam's frames. The beam completes 70.09 frames a
// second. A display that refreshes about as often or more (70 Hz and up)
// shows every frame once, each as soon as the beam has completed it; a
// slower one shows the newest frame at each of its refreshes, in its own
// rhythm. Times are wall times in nanoseconds; "now" is where emulated time
// stands (Pace::WallNsAt), so a frame is shown at the moment of emulated time
// its refresh falls on, however the program's bursts fall in wall time.
#pragma once
#include <stdint.h>

namespace Host {

class Refresh {
public:
    // Refresh intervals up to this long (70 Hz, less a little for a display
    // that reports 69.9) show every frame.
    static constexpr uint64_t EveryFrameUpToNs = 1000000000ull * 10 / 699;
    static constexpr uint64_t UsualNs = 1000000000ull / 60;  // where nothing better is known

    // The display refreshes every interval (0: not known). The first frame
    // is shown as soon as the beam has completed one, and the display's
    // rhythm counts from then: its phase is not known, and the picture
    // comes sooner.
    void Start(uint64_t intervalNs);
    // A better figure for the interval (measured after the start).
    void Change(uint64_t intervalNs);
    uint64_t IntervalNs() const { return Interval; }
    bool EveryFrame() const { return Interval <= EveryFrameUpToNs; }

    // Whether a frame is to be shown now, fresh telling whether the beam has
    // completed one since the last shown (or the window must be drawn again).
    bool Due(uint64_t now, bool fresh) const { return fresh && (EveryFrame() || !Started || now >= NextRefresh); }
    // A frame was shown now.
    void Shown(uint64_t now);
    // When the next frame is to be shown: fresh as for Due, frameDone when
    // the beam completes its next frame.
    uint64_t Next(uint64_t now, bool fresh, uint64_t frameDone) const;

private:
    uint64_t Interval = UsualNs;
    uint64_t NextRefresh = 0;
    bool Started = false;  // a frame has been shown
};

}  // namespace Host
