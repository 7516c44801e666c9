// The time of day as the tests name it to the core: HH:MM:SS.hh.
#pragma once
#include "program/library/machine.h"

namespace Libretro {

// True, with time set, when text is a time of day HH:MM:SS.hh (00:00:00.00
// to 23:59:59.99, every field two digits).
bool ParseTimeOfDay(const char* text, Machine::TimeOfDay& time);

}  // namespace Libretro
