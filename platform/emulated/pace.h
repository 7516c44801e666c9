// Holds the emulated adapter's time in step with wall time. The adapter's
// clock moves only by the bus time of port writes; here, after each write,
// the target's wall clock is compared with it. When the program has run ahead
// by more than the slack, it waits inside the write, and while it waits the
// display is served (input, and the newest complete frame at the display's
// refresh) on the program's own thread, which owns the display. When the
// program has fallen behind (a slow present, a stopped process) it simply
// runs on without waiting until it is level again: the beam's lines depend
// only on emulated time, so catching up never changes what it drew.
#pragma once
#include <stdint.h>

#include "platform/emulated/vga.h"

namespace Emulated::Pace {

// Ahead by up to this much the program runs on: the waits stay few and long
// enough to cost little, and a frame is never shown more than this early.
// Keys do not wait for it: a wait ends as soon as the display has input.
constexpr int64_t SlackNs = 5000000;
// Wall time is looked at once per this much emulated time.
constexpr uint64_t CheckDots = NsToDots(500000);
// Behind by more than this (the process was stopped, the machine slept),
// emulated time resumes from now instead of racing to catch up.
constexpr int64_t GiveUpNs = 250000000;

// Emulated time and wall time meet now (after the display opens).
void Restart(const Vga& vga);

// After a port write: waits while the adapter is ahead of wall time.
void Keep(Vga& vga);

}  // namespace Emulated::Pace
