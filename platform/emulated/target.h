// What a target that shows the emulated PC gives it: a display a person can
// see, its keyboard, and the wall clock. Implemented by the desktop's SDL2
// window (platform/desktop/window.cpp and frames.cpp), the web page's canvas
// (platform/web/display.cpp) and the libretro core's frames
// (platform/libretro/display.cpp). The emulated adapter opens and closes the
// display with the mode it sets, and the pacing serves it while the program
// runs ahead of wall time. All of it runs on the program's one thread.
#pragma once
#include <stdint.h>

#include "platform/emulated/vga.h"

namespace Emulated::Target {

// True when a display a person can see is there; asked once by the hardware
// test, before any mode is set.
bool Present();

// The 256-colour mode is set: from now on the beam's frames are shown.
void Open();
// Back to the text mode: the picture goes away.
void Close();

// Takes the display's pending input (keystrokes into the keyboard buffer,
// Ctrl+Break into BreakPending; a request to close ends the run with 255)
// and, when the display wants a frame and the beam has completed one since
// the last shown, shows the newest. Called by the keyboard poll, and by the
// pacing once emulated time has come level with wall time.
void Service(const Vga& vga);

// The wall time (WallNs) at which the display next wants a frame that the
// beam will have drawn by then (Pace::WallNsAt tells when the beam completes
// one): the pacing waits until then. UINT64_MAX when no display is shown.
uint64_t NextRefreshDueNs(const Vga& vga);

// Waits up to ns, returning early when input arrives, and takes it.
void WaitForEvents(uint64_t ns);

// The target's monotonic clock in nanoseconds; there with or without a display.
uint64_t WallNs();

}  // namespace Emulated::Target
