// RECURSE: the run-time services started as the program starts them, then a
// routine that calls itself without end, compiled with the stack check as
// the program's own routines are: the check must end the run with
// "Runtime error 202 at SSSS:OOOO." on standard output and exit code 202.
// Each level that passes the check leaves two words in the BIOS's
// intra-application area (0040:00F0): its frame pointer's distance from the
// stack's bottom and the stack one level takes. RECURSE R file writes the
// two words to the file, for the test to see where the check struck.
#include <stdint.h>

#include "platform/dos/com.h"
#include "program/library/runtime.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

namespace {

constexpr uint16_t ApplicationArea = 0xF0;

volatile uint8_t Sink;

void Descend(uint16_t depth) {
    volatile uint8_t locals[64];
    locals[depth & 63] = static_cast<uint8_t>(depth);
    const uint16_t here = static_cast<uint16_t>(reinterpret_cast<uint32_t>(__builtin_frame_address(0)) -
                                                Com::StackBottom());
    if (depth > 0) PokeWord(BiosData, ApplicationArea + 2, PeekWord(BiosData, ApplicationArea) - here);
    PokeWord(BiosData, ApplicationArea, here);
    // The stack runs out some 170 levels down; the bound only keeps the
    // compiler from calling the recursion endless.
    if (depth < 60000) Descend(static_cast<uint16_t>(depth + 1));
    Sink = locals[0];
}

}  // namespace

void ComMain() {
    char mode[4];
    DosIo::FirstArgument(mode, sizeof mode);
    if (mode[0] == 'R') {
        char name[64];
        uint8_t tail[128];
        CopyIn(ProgramSegment(), 0x80, tail, sizeof tail);
        // The second word of the command line.
        uint8_t i = 1, n = 0;
        while (i <= tail[0] && tail[i] == ' ') ++i;
        while (i <= tail[0] && tail[i] != ' ') ++i;
        while (i <= tail[0] && tail[i] == ' ') ++i;
        while (i <= tail[0] && tail[i] != ' ' && tail[i] != '\r' && n + 1u < sizeof name)
            name[n++] = static_cast<char>(tail[i++]);
        name[n] = 0;
        const uint16_t file = DosIo::Create(name);
        if (file == 0) Terminate(2);
        DosIo::WriteFar(file, BiosData, ApplicationArea, 4);
        DosIo::Close(file);
        Terminate(0);
    }
    StartRunTime();
    PokeWord(BiosData, ApplicationArea, 0);
    PokeWord(BiosData, ApplicationArea + 2, 0);
    Descend(0);
    HaltProgram(0);
}
