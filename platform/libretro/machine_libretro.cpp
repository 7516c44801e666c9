// The run-time machine in the core: the local clock (or, for tests, the time
// of day MORVENTIL_LIBRETRO_TIME names), the frontend's log as the text
// screen, and the end of the run handed back to the core, which tells the
// frontend. The keyboard buffer is the emulated PC's
// (platform/emulated/machine_emulated.cpp), fed by the core between frames.
//
// A core is a guest in the frontend's process: it takes over none of the
// process's handlers. Ctrl+Break reaches it as a key (core.cpp), whose
// handler only records it, as the BIOS's does.
#include <stdlib.h>
#include <time.h>

#include <chrono>

#include "platform/emulated/emulated.h"
#include "platform/libretro/frontend.h"
#include "platform/libretro/run.h"
#include "platform/libretro/time_of_day.h"
#include "program/library/adapter.h"
#include "program/library/machine.h"

namespace Machine {

void TakeOverHandlers() {
    // A run that follows another in the same process starts, as on a PC
    // just switched on, in the text mode.
    if (Emulated::TheVga().Mode != Adapter::TextMode80x25) Adapter::SetMode(Adapter::TextMode80x25);
}

void RestoreHandlers() {}

TimeOfDay ReadTimeOfDay() {
    TimeOfDay time{};
    const char* named = getenv("MORVENTIL_LIBRETRO_TIME");
    if (named != nullptr && Libretro::ParseTimeOfDay(named, time)) return time;
    if (named != nullptr)
        Libretro::Frontend::Log(RETRO_LOG_WARN,
                                "MORVENTIL_LIBRETRO_TIME=\"%.40s\" is no HH:MM:SS.hh; the clock is read", named);
    const auto now = std::chrono::system_clock::now();
    const time_t seconds = std::chrono::system_clock::to_time_t(now);
    const tm* local = localtime(&seconds);
    if (local == nullptr) return time;
    const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
    const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10;
    return {static_cast<uint8_t>(local->tm_hour), static_cast<uint8_t>(local->tm_min),
            static_cast<uint8_t>(local->tm_sec),
            static_cast<uint8_t>(hundredths < 0 || hundredths > 99 ? 0 : hundredths)};
}

void WriteTextLine(const char* text, uint8_t length) {
    Libretro::Frontend::Log(RETRO_LOG_INFO, "the text screen: %.*s", static_cast<int>(length), text);
}

void ExitProcess(uint8_t status) { Libretro::Run::End(status); }

}  // namespace Machine
