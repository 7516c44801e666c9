// The start screen of the menu entry (--start-screen): before anything
// flashes, a window shows the warning with the measured figures, in the VGA's
// 80x25 text mode and its 8x16 font, and waits for a choice. It opens on the
// display the run will use (Emulated::Target::Present) and is gone before
// the run opens its own window.
#pragma once

namespace Host {

enum class StartChoice {
    Full,       // F: the full effect
    Gentle,     // G, Enter or Space: the gentle view
    Leave,      // Esc, or the window closed: nothing is shown
    NoDisplay,  // there is no display to show it on: the run says so itself
    Failed,     // its window could not be made, or SDL stopped answering
};

StartChoice ShowStartScreen();

}  // namespace Host
