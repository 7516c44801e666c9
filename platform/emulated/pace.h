// Holds the emulated adapter's time in step with wall time, from within the
// port writes: while the program is behind it runs on without waiting (the
// beam's lines depend only on emulated time, so catching up never changes
// what it drew); once level, it waits inside the write, serving the display
// on the program's own thread, until the display next wants a frame or
// input arrives. Emulated time stays behind wall time by at most a refresh.
#pragma once
#include <stdint.h>

#include "platform/emulated/vga.h"

namespace Emulated::Pace {

// Ahead by up to this much the program runs on: a wall clock that moves in
// coarse steps does not make it wait a little at every look.
constexpr int64_t SlackNs = 1000000;
// Wall time is looked at once per this much emulated time.
constexpr uint64_t CheckDots = NsToDots(500000);
// Behind by more than this (the process was stopped, the machine slept),
// emulated time resumes from now instead of racing to catch up.
constexpr int64_t GiveUpNs = 250000000;
// No wait for the display lasts longer than this.
constexpr uint64_t LongestWaitNs = 100000000;
// A display that does not tell when it next wants a frame is waited for this
// long past level, unless it ends the wait first: the waits stay as few as
// when the program ran 5 ms ahead before it waited.
constexpr uint64_t UntoldWaitNs = 5000000;
// While a keystroke waits in the keyboard buffer the program runs on, ahead
// by up to this much, to its next look at the keyboard instead of waiting
// for the display's next frame.
constexpr int64_t KeyLeadNs = 20000000;

// Emulated time and wall time meet now (after the display opens).
void Restart(const Vga& vga);

// After a port write: waits once the adapter has come level with wall time.
void Keep(Vga& vga);

// The wall time at which emulated time reaches clock, as the two are held
// together now.
uint64_t WallNsAt(uint64_t clock);

}  // namespace Emulated::Pace
