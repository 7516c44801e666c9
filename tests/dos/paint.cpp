// PAINT hh: gives the cell under the text cursor the attribute hh (hex),
// leaving its character, so that a program started next finds that colour
// at the cursor. ERRORLEVEL 1 when the argument is not two hex digits.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

void ComMain() {
    uint16_t attribute;
    if (!DosIo::HexArgument(2, attribute)) Terminate(1);
    // The active page's cursor, in the BIOS data area.
    const uint8_t page = PeekByte(BiosData, 0x62) & 7;
    const uint16_t cursor = PeekWord(BiosData, static_cast<uint16_t>(0x50 + page * 2));
    const uint16_t columns = PeekWord(BiosData, 0x4A);
    const uint16_t segment = PeekByte(BiosData, 0x49) == 7 ? MonoText : ColourText;
    const uint16_t cell = static_cast<uint16_t>(PeekWord(BiosData, 0x4E) +
                                                ((cursor >> 8) * columns + (cursor & 0xFF)) * 2);
    PokeByte(segment, static_cast<uint16_t>(cell + 1), static_cast<uint8_t>(attribute));
    Terminate(0);
}
