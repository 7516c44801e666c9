// The run-time services: the random generator, the clock seed, the keyboard
// poll, the console line and the end of the run. The generator and the break
// check are shared code; the machine below them comes from machine.h.
#pragma once
#include <stdint.h>
#include "program/library/pstring.h"

// The generator's state: 0 at start, changed only by RandomBelow and
// SeedFromClock.
extern uint32_t GeneratorState;

// Set by the Ctrl-Break handler; cleared by the break check.
extern volatile bool BreakPending;

// Makes the services ready: switches a display in a graphics mode to text,
// takes the colour at the cursor, installs the break, Ctrl-C and fault
// handlers. Called once, first thing in the run.
void StartRunTime();

// GeneratorState := GeneratorState * 134775813 + 1 (mod 2^32), also when
// bound is 0; returns the new state's upper 16 bits mod bound, 0 for bound 0.
uint16_t RandomBelow(uint16_t bound);

// GeneratorState from the time of day: bits 0-7 minutes, 8-15 hours,
// 16-23 hundredths, 24-31 seconds.
void SeedFromClock();

// True when a keystroke waits in the keyboard queue; leaves it there.
bool KeyWaiting();

// The text, a carriage return and a line feed at the text cursor; then the
// break check. Cannot fail.
void WriteConsoleLine(const String& text);

// Ends the run: the break check, the handlers restored, exit status code mod
// 256. Writes nothing else and leaves the display mode as it is.
[[noreturn]] void HaltProgram(uint16_t code);
