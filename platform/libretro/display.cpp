// The emulated PC's display in the core: the frontend's. It shows every
// frame the beam completes, one a frame it asks for (run.cpp), and it is
// the core's clock: the frontend paces the core at the card's 70.086 frames
// a second, and the program runs one frame of the beam each time, so
// emulated time is the only time there is. The pacing, which holds emulated
// time to wall time, finds the two level and never waits. Keys and buttons
// reach the keyboard buffer between frames (core.cpp), never while the
// program runs.
#include "platform/emulated/emulated.h"
#include "platform/emulated/target.h"

namespace Emulated::Target {

bool Present() { return true; }

void Open() {}

void Close() {}

void Service(const Vga&) {}

uint64_t NextRefreshDueNs(const Vga&) { return UINT64_MAX; }

void WaitForEvents(uint64_t) {}

uint64_t WallNs() { return DotsToNs(TheVga().Clock); }

}  // namespace Emulated::Target
