// VECTORS file: writes the interrupt vectors the program takes over (00h,
// 1Bh, 23h) to the file as SSSS:OOOO, one a line, so that a run's before
// and after can be compared.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

void ComMain() {
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    const uint8_t numbers[3] = {0x00, 0x1B, 0x23};
    char text[3 * 11];
    for (uint8_t i = 0; i < 3; ++i) {
        char* line = text + i * 11;
        DosIo::HexWord(line, PeekWord(0, static_cast<uint16_t>(numbers[i] * 4 + 2)));
        line[4] = ':';
        DosIo::HexWord(line + 5, PeekWord(0, static_cast<uint16_t>(numbers[i] * 4)));
        line[9] = '\r';
        line[10] = '\n';
    }
    const uint16_t file = DosIo::Create(name);
    if (file == 0) Terminate(2);
    DosIo::Write(file, text, sizeof text);
    DosIo::Close(file);
    Terminate(0);
}
