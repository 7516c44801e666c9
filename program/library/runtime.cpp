#include "program/library/runtime.h"

#include "program/library/machine.h"

uint32_t GeneratorState = 0;
volatile bool BreakPending = false;

void StartRunTime() {
    GeneratorState = 0;
    BreakPending = false;
    Machine::TakeOverHandlers();
}

uint16_t RandomBelow(uint16_t bound) {
    GeneratorState = GeneratorState * 134775813u + 1u;
    if (bound == 0) return 0;
    return static_cast<uint16_t>(static_cast<uint16_t>(GeneratorState >> 16) % bound);
}

void SeedFromClock() {
    const Machine::TimeOfDay now = Machine::ReadTimeOfDay();
    GeneratorState = static_cast<uint32_t>(now.Minutes) | static_cast<uint32_t>(now.Hours) << 8 |
                     static_cast<uint32_t>(now.Hundredths) << 16 | static_cast<uint32_t>(now.Seconds) << 24;
}

bool KeyWaiting() { return Machine::KeystrokeWaiting(); }

namespace {
// After each flush of console output: a Ctrl-Break seen since the last check
// empties the keyboard buffer, writes "^C" and ends the run with 255.
void BreakCheck() {
    if (!BreakPending) return;
    BreakPending = false;
    Machine::DiscardKeystrokes();
    Machine::WriteTextLine("^C", 2);
    HaltProgram(255);
}
}  // namespace

void WriteConsoleLine(const String& text) {
    Machine::WriteTextLine(text.Text, text.Length);
    BreakCheck();
}

void HaltProgram(uint16_t code) {
    BreakCheck();
    Machine::RestoreHandlers();
    Machine::ExitProcess(static_cast<uint8_t>(code & 0xFF));
}
