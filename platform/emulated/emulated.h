// The emulated PC as its targets, tests and tools see it: the one emulated
// adapter, the keyboard buffer, and a script that can stand in for the real
// display, keyboard, clock, memory and terminal. Without a script the target
// gives the real ones (target.h and its own machine).
#pragma once
#include <stdint.h>

#include "platform/emulated/vga.h"
#include "program/library/machine.h"

namespace Emulated {

// The emulated adapter the graphics interface drives.
Vga& TheVga();

struct Script {
    int16_t DetectionCode = 9;               // what the hardware test finds
    Machine::TimeOfDay Time = {0, 0, 0, 0};  // what the clock reads
    uint32_t KeyAtPoll = 0;                  // a keystroke arrives just before this poll (1: at the start); 0: never
    bool MemoryShort = false;                // the graphics buffer cannot be had
    int ConsoleFd = 2;                       // where console lines are written
    // Each colour-table write, with the values as the graphics interface passed them.
    void (*OnColourEntry)(int16_t index, int16_t red, int16_t green, int16_t blue) = nullptr;
    // The first poll that finds a keystroke waiting, before it answers.
    void (*OnKeyFound)() = nullptr;
    // Just before the process ends.
    void (*BeforeExit)(uint8_t status) = nullptr;
    // Hold the adapter's emulated time in step with wall time, as the real
    // display does; otherwise it runs free, as fast as the program goes.
    bool PaceToWallTime = false;
    // The wall clock a paced run keeps to, and how it waits: null for the
    // target's own clock and a plain sleep.
    uint64_t (*WallNs)() = nullptr;
    void (*SleepNs)(uint64_t ns) = nullptr;
    // A paced run waits by serving the target's display (Target::Service,
    // NextRefreshDueNs, WaitForEvents), as the real one does, on whatever
    // display the target shows (the benchmarks give it a window of their own).
    bool ServeDisplay = false;
};

// From now on the script stands in for the devices: no display opens and
// nothing of the real display, keyboard, clock or terminal is used.
void UseScript(const Script& script);
bool Scripted();
const Script& CurrentScript();

// The keyboard buffer: a ring of 16 words holding at most 15 keystrokes, as
// the PC BIOS keeps it.
bool PushKeystroke(uint16_t word);
int KeystrokesQueued();
void ClearKeystrokes();
uint32_t KeyboardPolls();
// Ctrl+Break as the PC BIOS takes it: the buffer emptied and the break
// handler called, which records BreakPending. It is no keystroke.
void PressCtrlBreak();

// How far the adapter's emulated time stands ahead of wall time (negative:
// behind) since the pacing last set the two together, in nanoseconds.
int64_t EmulatedLeadNs();

}  // namespace Emulated
