// SQUEEZE paragraphs program [arguments]: runs the program (a .COM, its name
// as given) with the arguments in a block of exactly that many paragraphs,
// and ends with its exit code (ERRORLEVEL 250 when the memory cannot be laid
// out, 251 when DOS cannot start the program). DOS gives a .COM the largest
// free block, after a copy of the environment from the first free block big
// enough. So the largest block is taken and cut, by resizing, into a free
// 1 KiB hole (for the environment, unless a hole lower down takes it), one
// paragraph kept, a free hole of the size asked for, and the rest kept.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"
#include "tests/dos/execute.h"

using namespace RealMode;

namespace {

// INT 21h AH=48h: a block of paragraphs; 0 when DOS has none that large
// (largest then holds the largest it has).
uint16_t Allocate(uint16_t paragraphs, uint16_t& largest) {
    uint32_t ax = 0x4800, bx = paragraphs;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) : : "memory");
    largest = static_cast<uint16_t>(bx);
    return failed ? 0 : static_cast<uint16_t>(ax);
}

// The largest free block, whole; 0 when there is none.
uint16_t AllocateLargest() {
    uint16_t largest;
    Allocate(0xFFFF, largest);
    return largest == 0 ? 0 : Allocate(largest, largest);
}

// INT 21h AH=4Ah: the block at segment cut to paragraphs, the rest freed.
bool Resize(uint16_t segment, uint16_t paragraphs) {
    uint32_t ax = 0x4A00, bx = paragraphs;
    bool failed;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax), "+b"(bx), "=@ccc"(failed)
                 : "r"(segment)
                 : "memory");
    return !failed;
}

void Free(uint16_t segment) {
    asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tint $0x21\n\tpopw %%es"
                 :
                 : "r"(segment), "a"(0x4900)
                 : "cc", "memory");
}

}  // namespace

void ComMain() {
    uint8_t line[128];
    CopyIn(ProgramSegment(), 0x80, line, sizeof line);
    uint8_t i = 1;
    while (i <= line[0] && line[i] == ' ') ++i;
    uint16_t paragraphs = 0;
    while (i <= line[0] && line[i] >= '0' && line[i] <= '9')
        paragraphs = static_cast<uint16_t>(paragraphs * 10 + (line[i++] - '0'));
    char name[64];
    DosExec::Tail tail;
    DosExec::SplitCommand(i, name, sizeof name, tail);

    if (paragraphs <= 64) Terminate(250);
    const uint16_t environment = AllocateLargest();
    if (environment == 0 || !Resize(environment, 64)) Terminate(250);
    const uint16_t kept = AllocateLargest();
    if (kept == 0 || !Resize(kept, 1)) Terminate(250);
    const uint16_t hole = AllocateLargest();
    if (hole == 0 || !Resize(hole, paragraphs)) Terminate(250);
    if (AllocateLargest() == 0) Terminate(250);
    Free(hole);
    Free(environment);

    const int16_t status = DosExec::Run(name, tail);
    Terminate(status < 0 ? 251 : static_cast<uint8_t>(status));
}
