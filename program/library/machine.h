// What each target's machine gives the run-time services: the clock, the
// keyboard buffer, the text screen, the interrupt handlers and the process.
// Implemented on DOS by platform/dos/machine_dos.cpp; on the emulated PC the
// keyboard buffer by platform/emulated/machine_emulated.cpp and the rest by
// the target's own: platform/unix/machine_posix.cpp,
// platform/win/machine_win.cpp, platform/web/machine_web.cpp and
// platform/libretro/machine_libretro.cpp.
#pragma once
#include <stdint.h>

namespace Machine {

struct TimeOfDay {
    uint8_t Hours, Minutes, Seconds, Hundredths;
};

// Takes over the break, Ctrl-C and fault handlers and readies the text
// console (a display in a graphics mode goes to 80x25 colour text). The
// break handler only sets BreakPending; Ctrl-C from the operating system
// ends the run with 255; a division fault and a stack overflow write their
// run-time error line and end with 200 and 202.
void TakeOverHandlers();
// Puts back every handler TakeOverHandlers took over.
void RestoreHandlers();

TimeOfDay ReadTimeOfDay();

// True when a keystroke waits; never takes it out of the buffer.
bool KeystrokeWaiting();
// Empties the keyboard buffer.
void DiscardKeystrokes();

// Writes length characters of text, then a carriage return and a line feed,
// at the text cursor.
void WriteTextLine(const char* text, uint8_t length);

// Ends the process with this exit status.
[[noreturn]] void ExitProcess(uint8_t status);

}  // namespace Machine
