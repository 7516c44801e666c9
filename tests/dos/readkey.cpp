// READKEY file: takes the next keystroke out of the BIOS keyboard buffer and
// writes it to the file as four hex digits (scan code, character), or NONE
// when the buffer is empty.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

void ComMain() {
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    char text[6] = {'N', 'O', 'N', 'E', '\r', '\n'};
    uint32_t ax = 0x1100;
    bool empty;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(empty) : : "memory");
    if (!empty) {
        ax = 0x1000;
        asm volatile("int $0x16" : "+a"(ax) : : "cc", "memory");
        DosIo::HexWord(text, static_cast<uint16_t>(ax));
    }
    const uint16_t file = DosIo::Create(name);
    if (file == 0) RealMode::Terminate(2);
    DosIo::Write(file, text, sizeof text);
    DosIo::Close(file);
    RealMode::Terminate(0);
}
