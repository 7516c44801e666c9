#include "platform/libretro/start_screen.h"

#include "platform/emulated/warning_screen.h"

namespace Libretro::StartScreen {

const uint32_t* Picture() {
    static uint32_t picture[Width * Height];
    static bool drawn = false;
    if (!drawn) {
        static const Emulated::WarningControl controls[] = {
            {"A, B, Start, Enter, Space", "start the gentle view"},
            {"F (keyboard)", "start the full effect"},
            {"Esc (keyboard)", "leave without starting"},
        };
        Emulated::DrawWarningScreen(controls, 3,
                                    "With a controller alone, the full effect is chosen in the core's options "
                                    "(View: full). Once it runs, any key or button ends it.",
                                    picture);
        drawn = true;
    }
    return picture;
}

}  // namespace Libretro::StartScreen
