// SETMODE hh: sets BIOS video mode hh (hex) through INT 10h.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

void ComMain() {
    char text[4];
    DosIo::FirstArgument(text, sizeof text);
    uint8_t mode = 0;
    for (uint8_t i = 0; text[i] != 0; ++i) {
        const char c = text[i];
        mode = static_cast<uint8_t>(mode << 4 | (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10));
    }
    uint32_t ax = mode;
    asm volatile("int $0x10" : "+a"(ax) : : "ebx", "ecx", "edx", "cc", "memory");
    RealMode::Terminate(0);
}
