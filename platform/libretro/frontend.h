// What the frontend gave the core: its callbacks, kept here for every part
// of the core, and its log. Until the frontend has given a callback, the
// call is not made (and the log goes to standard error).
#pragma once
#include "platform/libretro/api/libretro.h"

namespace Libretro::Frontend {

extern retro_environment_t Environment;
extern retro_video_refresh_t ShowFrame;
extern retro_input_poll_t PollInput;
extern retro_input_state_t InputState;

// Asks the frontend, as Environment does; false when it cannot answer.
bool Ask(unsigned command, void* data);

// One line in the frontend's log ("Morventil: " and the text, which ends
// without a line end), at the level given.
void Log(retro_log_level level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The frontend's log, asked for once the environment is there.
void TakeLog();

}  // namespace Libretro::Frontend
