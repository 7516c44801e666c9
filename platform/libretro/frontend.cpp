#include "platform/libretro/frontend.h"

#include <stdarg.h>
#include <stdio.h>

namespace Libretro::Frontend {

retro_environment_t Environment = nullptr;
retro_video_refresh_t ShowFrame = nullptr;
retro_input_poll_t PollInput = nullptr;
retro_input_state_t InputState = nullptr;

namespace {
retro_log_printf_t Printf = nullptr;
}  // namespace

bool Ask(unsigned command, void* data) { return Environment != nullptr && Environment(command, data); }

void TakeLog() {
    retro_log_callback log{};
    Printf = Ask(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
}

void Log(retro_log_level level, const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (Printf != nullptr) {
        Printf(level, "Morventil: %s\n", line);
    } else {
        fprintf(stderr, "Morventil: %s\n", line);
    }
}

}  // namespace Libretro::Frontend
