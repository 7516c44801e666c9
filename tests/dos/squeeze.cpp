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

// The EXEC parameter block: the environment to copy (0: ours), the command
// tail and the two file control blocks, as far pointers.
struct ExecBlock {
    uint16_t Environment;
    uint16_t TailOffset, TailSegment;
    uint16_t Fcb1Offset, Fcb1Segment;
    uint16_t Fcb2Offset, Fcb2Segment;
} __attribute__((packed));

ExecBlock Block;
// The program's command tail: its length, the text, a carriage return.
uint8_t Tail[128];

}  // namespace

// INT 21h AX=4B00h, which may change every register but CS and IP: the
// stack pointer is kept in CS-addressed memory across it. Returns 0 when the
// program ran.
extern "C" uint32_t Execute(const char* name, ExecBlock* block);
asm(".text\n"
    "Execute:\n"
    "    pushl %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 20(%esp), %edx\n"
    "    movl 24(%esp), %ebx\n"
    "    movl %esp, %cs:SavedStack\n"
    "    movw $0x4B00, %ax\n"
    "    int $0x21\n"
    "    sbbl %eax, %eax\n"
    "    cli\n"
    "    movw %cs, %dx\n"
    "    movw %dx, %ss\n"
    "    movl %cs:SavedStack, %esp\n"
    "    sti\n"
    "    movw %dx, %ds\n"
    "    movw %dx, %es\n"
    "    cld\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    retl\n"
    "SavedStack:\n"
    "    .long 0\n");

void ComMain() {
    uint8_t tail[128];
    CopyIn(ProgramSegment(), 0x80, tail, sizeof tail);
    uint8_t i = 1;
    while (i <= tail[0] && tail[i] == ' ') ++i;
    uint16_t paragraphs = 0;
    while (i <= tail[0] && tail[i] >= '0' && tail[i] <= '9')
        paragraphs = static_cast<uint16_t>(paragraphs * 10 + (tail[i++] - '0'));
    while (i <= tail[0] && tail[i] == ' ') ++i;
    char name[64];
    uint8_t n = 0;
    while (i <= tail[0] && tail[i] != ' ' && tail[i] != '\r' && n + 1u < sizeof name)
        name[n++] = static_cast<char>(tail[i++]);
    name[n] = 0;
    uint8_t length = 0;
    while (i <= tail[0] && tail[i] != '\r' && length < 126) Tail[1 + length++] = tail[i++];
    Tail[0] = length;
    Tail[1 + length] = '\r';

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

    const uint16_t psp = ProgramSegment();
    Block = {0, static_cast<uint16_t>(reinterpret_cast<uint32_t>(Tail)), psp, 0x5C, psp, 0x6C, psp};
    if (Execute(name, &Block) != 0) Terminate(251);
    uint32_t ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc");
    Terminate(static_cast<uint8_t>(ax));
}
