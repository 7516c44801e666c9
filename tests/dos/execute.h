// Running another program from a DOS test program (INT 21h AX=4B00h), for
// the helpers that set up the machine around a run: SQUEEZE and MONOVGA.
#pragma once
#include <stdint.h>

namespace DosExec {

// The command tail a program gets: its length, the text, a carriage return.
struct Tail {
    uint8_t Length;
    char Text[127];
};

// The rest of our own command line from offset at (1: its start) on, with
// the spaces before it skipped: the next word into name (zero-terminated),
// whatever follows into tail.
void SplitCommand(uint8_t at, char* name, uint8_t nameSize, Tail& tail);

// Runs the program (its file name as given) with the tail in the memory DOS
// has free, and gives its exit code; -1 when DOS cannot start it.
int16_t Run(const char* name, const Tail& tail);

}  // namespace DosExec
