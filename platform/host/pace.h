// Holds the emulated adapter's time in step with wall time. The adapter's
// clock moves only by the bus time of port writes; here, after each write,
// the host compares it with the wall clock. When the program has run ahead
// by more than the slack, the host waits inside the write, and while it
// waits it serves the window (events, and the newest complete frame at the
// display's refresh) on the program's own thread, which owns the window.
// When the program has fallen behind (a slow present, a stopped process) it
// simply runs on without waiting until it is level again: the beam's lines
// depend only on emulated time, so catching up never changes what it drew.
#pragma once
#include <stdint.h>

#include "platform/host/vga.h"

namespace Host::Pace {

// The host's wall clock: monotonic nanoseconds.
uint64_t WallNs();

// Emulated time and wall time meet now (after the window opens).
void Restart(const Vga& vga);

// After a port write: waits while the adapter is ahead of wall time.
void Keep(Vga& vga);

}  // namespace Host::Pace
