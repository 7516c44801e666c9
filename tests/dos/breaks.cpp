// BREAKS B | C: the run-time services started as the program starts them,
// then a break raised by hand, since DOSBox's BIOS has none of its own.
//   B: what a PC BIOS does on Ctrl-Break: the word 0000h stored in the
//      keyboard buffer and INT 1Bh called. It must not count as a key; the
//      run then ends through HaltProgram(0), whose break check writes "^C"
//      and ends with 255 instead. ERRORLEVEL 3 if a key was seen.
//   C: INT 23h, as DOS raises it on Ctrl-C: the run ends at once with 255.
#include <stdint.h>

#include "platform/dos/com.h"
#include "program/library/runtime.h"
#include "tests/dos/dosio.h"

void ComMain() {
    char which[4];
    DosIo::FirstArgument(which, sizeof which);
    StartRunTime();
    if (which[0] == 'B') {
        uint32_t ax = 0x0500;
        asm volatile("int $0x16" : "+a"(ax) : "c"(0) : "cc", "memory");
        asm volatile("int $0x1B" : : : "memory");
        if (KeyWaiting()) HaltProgram(3);
    } else if (which[0] == 'C') {
        asm volatile("int $0x23" : : : "memory");
    }
    HaltProgram(0);
}
