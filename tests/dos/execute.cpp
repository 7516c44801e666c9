#include "tests/dos/execute.h"

#include "platform/dos/realmode.h"

using namespace RealMode;

namespace {

// The EXEC parameter block: the environment to copy (0: ours), the command
// tail and the two file control blocks, as far pointers.
struct ExecBlock {
    uint16_t Environment;
    uint16_t TailOffset, TailSegment;
    uint16_t Fcb1Offset, Fcb1Segment;
    uint16_t Fcb2Offset, Fcb2Segment;
} __attribute__((packed));

ExecBlock Block;
DosExec::Tail Passed;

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

namespace DosExec {

void SplitCommand(uint8_t at, char* name, uint8_t nameSize, Tail& tail) {
    uint8_t line[128];
    CopyIn(ProgramSegment(), 0x80, line, sizeof line);
    const uint8_t end = line[0] < 127 ? line[0] : 127;
    uint8_t i = at;
    while (i <= end && line[i] == ' ') ++i;
    uint8_t n = 0;
    while (i <= end && line[i] != ' ' && line[i] != '\r' && n + 1u < nameSize) name[n++] = static_cast<char>(line[i++]);
    name[n] = 0;
    uint8_t length = 0;
    while (i <= end && line[i] != '\r' && length < 126) tail.Text[length++] = static_cast<char>(line[i++]);
    tail.Length = length;
    tail.Text[length] = '\r';
}

int16_t Run(const char* name, const Tail& tail) {
    Passed = tail;
    const uint16_t psp = ProgramSegment();
    Block = {0, static_cast<uint16_t>(reinterpret_cast<uint32_t>(&Passed)), psp, 0x5C, psp, 0x6C, psp};
    if (Execute(name, &Block) != 0) return -1;
    uint32_t ax = 0x4D00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc");
    return static_cast<uint8_t>(ax);
}

}  // namespace DosExec
