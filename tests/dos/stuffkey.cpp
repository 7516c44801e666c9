// STUFFKEY hhhh: stores the keystroke hhhh (scan code, character) in the
// BIOS keyboard buffer, as if it had been typed. ERRORLEVEL 1 when the
// buffer is full or the argument is not four hex digits.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

void ComMain() {
    char text[8];
    DosIo::FirstArgument(text, sizeof text);
    uint16_t key = 0;
    uint8_t digits = 0;
    for (; text[digits] != 0; ++digits) {
        const char c = text[digits];
        const uint8_t value = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : 0xFF;
        if (value == 0xFF) RealMode::Terminate(1);
        key = static_cast<uint16_t>(key << 4 | value);
    }
    if (digits != 4) RealMode::Terminate(1);
    uint32_t ax = 0x0500;
    asm volatile("int $0x16" : "+a"(ax) : "c"(static_cast<uint32_t>(key)) : "cc", "memory");
    RealMode::Terminate(static_cast<uint8_t>(ax) == 0 ? 0 : 1);
}
