// The warning a start screen shows before anything flashes: the measured
// figures of both views and the choice of what to start, on the PC's 80x25
// text screen in the VGA's 8x16 font. One text for every target that shows
// it (the desktop's start screen, the libretro core's); each names its own
// controls and closing line.
#pragma once
#include <stdint.h>

#include "platform/emulated/text_screen.h"

namespace Emulated {

// A control of the screen: the keys or buttons, and what they start.
struct WarningControl {
    const char* Keys;
    const char* What;
};

// The screen, TextScreenWidth x TextScreenHeight pixels of 0xFFRRGGBB, into
// picture: the warning, the count controls in order, then the closing line.
void DrawWarningScreen(const WarningControl* controls, int count, const char* closing, uint32_t* picture);

}  // namespace Emulated
