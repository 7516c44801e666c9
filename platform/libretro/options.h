// The core's one option, morventil_view: what the core shows when it starts.
// Declared to the frontend in the newest form it takes (core options v2,
// then v1, then the oldest, a list of variables).
#pragma once

namespace Libretro::Options {

enum class View { StartScreen, Gentle, Full };

// Declares the option; call from retro_set_environment.
void Declare();

// The view the player chose: the start screen unless the option says
// otherwise (an unknown value, or none, is the start screen).
View Chosen();

// Whether the player changed an option since the last look.
bool Changed();

}  // namespace Libretro::Options
