// MONOVGA program [arguments]: runs the program (its file name as given)
// on a VGA that drives a monochrome monitor, as far as the BIOS tells: the
// video BIOS is hooked so that INT 10h AX=1A00h answers display combination
// 07h (VGA, monochrome analogue display) with no alternate display; every
// other call goes on to the BIOS. The hook is taken out again afterwards.
// Ends with the program's exit code (ERRORLEVEL 251 when DOS cannot start
// it).
#include <stdint.h>

#include "platform/dos/com.h"
#include "platform/dos/realmode.h"
#include "tests/dos/execute.h"

using namespace RealMode;

namespace {

constexpr uint8_t VideoVector = 0x10;

}  // namespace

extern "C" uint16_t BiosVideo[2];  // the BIOS's INT 10h: offset, segment
extern "C" void MonoVgaVideo();
asm(".text\n"
    "MonoVgaVideo:\n"
    "    cmpw $0x1A00, %ax\n"
    "    jne 1f\n"
    "    movb $0x1A, %al\n"
    "    movw $0x0007, %bx\n"
    "    iretw\n"
    "1:  ljmpw *%cs:BiosVideo\n"
    ".data\n"
    ".globl BiosVideo\n"
    "BiosVideo:\n"
    "    .word 0, 0\n"
    ".text\n");

void ComMain() {
    char name[64];
    DosExec::Tail tail;
    DosExec::SplitCommand(1, name, sizeof name, tail);

    uint32_t segment, offset;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%ax\n\tpopw %%es"
                 : "=a"(segment), "=b"(offset)
                 : "a"(0x3500u | VideoVector)
                 : "cc");
    BiosVideo[0] = static_cast<uint16_t>(offset);
    BiosVideo[1] = static_cast<uint16_t>(segment);
    const auto setVector = [](uint16_t vectorOffset, uint16_t vectorSegment) {
        asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                     :
                     : "a"(0x2500u | VideoVector), "d"(static_cast<uint32_t>(vectorOffset)), "r"(vectorSegment)
                     : "cc", "memory");
    };
    setVector(static_cast<uint16_t>(reinterpret_cast<uint32_t>(MonoVgaVideo)), ProgramSegment());
    const int16_t status = DosExec::Run(name, tail);
    setVector(BiosVideo[0], BiosVideo[1]);
    Terminate(status < 0 ? 251 : static_cast<uint8_t>(status));
}
