// FONTDUMP file: writes the 8x8 glyphs for all 256 codes (8 bytes each, top
// row first) twice: first as the adapter copies them for text in the
// 256-colour mode (the font service's pointers), then as every PC BIOS also
// keeps them (codes 0..127 at F000:FA6E, 128..255 where INT 1Fh points).
// 4096 bytes in all.
#include <stdint.h>

#include "platform/dos/com.h"
#include "program/library/adapter.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

void ComMain() {
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    const uint16_t file = DosIo::Create(name);
    if (file == 0) Terminate(2);
    for (uint16_t code = 0; code < 256; ++code) {
        uint8_t rows[8];
        Adapter::CopyGlyph(static_cast<uint8_t>(code), rows);
        DosIo::Write(file, rows, sizeof rows);
    }
    DosIo::WriteFar(file, 0xF000, 0xFA6E, 1024);
    DosIo::WriteFar(file, PeekWord(0, 0x1F * 4 + 2), PeekWord(0, 0x1F * 4), 1024);
    DosIo::Close(file);
    Terminate(0);
}
