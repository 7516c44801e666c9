// The console of a Windows program built for the GUI subsystem, which
// starts without one: started from Explorer it has none (and no console
// window opens beside the picture); started from a console it writes on
// that one.
#pragma once
#include <stddef.h>

namespace Win::Console {

// Where the program was started from a console, its standard handles that
// were not given to it (redirected) go to that console. First thing in main.
void Attach();
// True when Attach found no standard handle given and no console to attach
// to: a start from Explorer.
bool StartedWithout();

// Writes a line of UTF-8 text where the person who started the program
// reads it: standard error where it was sent to a file or a pipe, else the
// console (in UTF-16, which it shows in any language), else standard error.
// False when there is none of them.
bool WriteLine(const char* text, size_t length);

// Writes text on standard output; for the run-time error line, from an
// exception handler, so it formats nothing and takes no lock.
void WriteOutput(const char* text, size_t length);

}  // namespace Win::Console
