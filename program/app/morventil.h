// The run of the program, from start-up to the exit code.
#pragma once
#include <stdint.h>

// The whole run; ends the process through HaltProgram and never returns.
[[noreturn]] void RunMorventil();

// The start-up steps; each returns only when its step succeeded and
// otherwise ends the run with exit code 1.
void InstallVgaDriver();
void RegisterVgaDriver();
void StartGraphics();

// The autodetect routine InitGraph calls: mode 1 on a VGA; on any other
// display it writes the message line and ends the run with exit code 1.
int16_t DetectVga();
