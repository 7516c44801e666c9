// The core's start screen: before anything flashes, the warning with the
// measured figures, on the PC's 80x25 text screen in the VGA's 8x16 font,
// and the choice of what to start. It is what the core shows first unless
// the player chose a view in the core's options.
#pragma once
#include <stdint.h>

#include "platform/emulated/text_screen.h"

namespace Libretro::StartScreen {

constexpr int Width = Emulated::TextScreenWidth;    // 720
constexpr int Height = Emulated::TextScreenHeight;  // 400

// The screen, Width x Height pixels, 0xFFRRGGBB; drawn once.
const uint32_t* Picture();

}  // namespace Libretro::StartScreen
