// DISPCOMB file: writes the display combination code that the video BIOS
// answers to INT 10h AX=1A00h (the active display, BL) as two hex digits,
// or "NONE" when the BIOS has no such function.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

void ComMain() {
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    uint32_t ax = 0x1A00, bx = 0;
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx) : : "ecx", "edx", "cc");
    char text[4] = {'N', 'O', 'N', 'E'};
    uint8_t length = 4;
    if (static_cast<uint8_t>(ax) == 0x1A) {
        char word[4];
        DosIo::HexWord(word, static_cast<uint16_t>(bx));
        text[0] = word[2];
        text[1] = word[3];
        length = 2;
    }
    const uint16_t file = DosIo::Create(name);
    if (file == 0) Terminate(2);
    DosIo::Write(file, text, length);
    DosIo::Close(file);
    Terminate(0);
}
