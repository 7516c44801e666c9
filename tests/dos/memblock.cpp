// MEMBLOCK file: writes to the file, as decimal text, how many paragraphs
// the block DOS gave this .COM holds (from the segment of its program
// segment prefix to the top-of-memory word in it, at offset 2): what any
// .COM with a name as long, started the same way, gets.
#include <stdint.h>

#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

void ComMain() {
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    char text[8];
    uint8_t n = sizeof text;
    uint16_t value = Com::DosBlockParagraphs;
    do {
        text[--n] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const uint16_t file = DosIo::Create(name);
    if (file == 0) Terminate(2);
    DosIo::Write(file, text + n, static_cast<uint16_t>(sizeof text - n));
    DosIo::Close(file);
    Terminate(0);
}
