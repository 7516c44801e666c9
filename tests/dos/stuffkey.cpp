// STUFFKEY hhhh: stores the keystroke hhhh (scan code, character) in the
// BIOS keyboard buffer, as if it had been typed. ERRORLEVEL 1 when the
// buffer is full or the argument is not four hex digits.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

void ComMain() {
    uint16_t key;
    if (!DosIo::HexArgument(4, key)) RealMode::Terminate(1);
    uint32_t ax = 0x0500;
    asm volatile("int $0x16" : "+a"(ax) : "c"(static_cast<uint32_t>(key)) : "cc", "memory");
    RealMode::Terminate(static_cast<uint8_t>(ax) == 0 ? 0 : 1);
}
