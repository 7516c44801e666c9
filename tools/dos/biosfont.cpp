// BIOSFONT file: writes the video BIOS's 8x8 glyphs for all 256 codes, 8
// bytes each, top row first, bit 7 the leftmost pixel: 2048 bytes, as the
// BIOS hands them out through INT 10h AX=1130h (BH=03h for codes 0..127,
// BH=04h for 128..255). ERRORLEVEL 0 when written; 1 when the BIOS has no
// font service (it leaves ES:BP at 0:0); 2 when the file cannot be made.
// tools/dump-bios-font.sh runs it in DOSBox.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

namespace {

struct FarPointer {
    uint16_t Offset, Segment;
};

FarPointer FontPointer(uint8_t which) {
    uint32_t segment, offset;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%es\n\t"
        "xorl %%ebp, %%ebp\n\t"
        "movw %%bp, %%es\n\t"
        "int $0x10\n\t"
        "movw %%es, %%ax\n\t"
        "movl %%ebp, %%ebx\n\t"
        "popw %%es\n\t"
        "popl %%ebp"
        : "=a"(segment), "=b"(offset)
        : "a"(0x1130), "b"(static_cast<uint32_t>(which) << 8)
        : "ecx", "edx", "cc", "memory");
    return {static_cast<uint16_t>(offset), static_cast<uint16_t>(segment)};
}

}  // namespace

void ComMain() {
    const FarPointer lower = FontPointer(0x03), upper = FontPointer(0x04);
    if ((lower.Segment == 0 && lower.Offset == 0) || (upper.Segment == 0 && upper.Offset == 0))
        Terminate(1);
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    const uint16_t file = DosIo::Create(name);
    if (file == 0) Terminate(2);
    DosIo::WriteFar(file, lower.Segment, lower.Offset, 1024);
    DosIo::WriteFar(file, upper.Segment, upper.Offset, 1024);
    DosIo::Close(file);
    Terminate(0);
}
