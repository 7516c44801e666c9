// TEXTDUMP file: writes the text screen to the file: 4000 bytes of text
// memory (character, attribute; B000h in the monochrome mode 7, B800h
// otherwise), then four bytes: the BIOS mode (0040:0049), the screen width,
// the cursor's column and row. Its ERRORLEVEL is the BIOS mode.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

void ComMain() {
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    const uint8_t mode = PeekByte(BiosData, 0x49);
    const uint16_t file = DosIo::Create(name);
    if (file == 0) Terminate(0xFF);
    DosIo::WriteFar(file, mode == 7 ? MonoText : ColourText, 0, 4000);
    const uint16_t cursor = PeekWord(BiosData, 0x50);
    const uint8_t tail[4] = {mode, PeekByte(BiosData, 0x4A), static_cast<uint8_t>(cursor),
                             static_cast<uint8_t>(cursor >> 8)};
    DosIo::Write(file, tail, sizeof tail);
    DosIo::Close(file);
    Terminate(mode);
}
