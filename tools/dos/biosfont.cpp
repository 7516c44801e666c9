// BIOSFONT file: writes the video BIOS's 8x8 glyphs for all 256 codes, 8
// bytes each, top row first, bit 7 the leftmost pixel: 2048 bytes, as the
// BIOS hands them out through INT 10h AX=1130h (BH=03h for codes 0..127,
// BH=04h for 128..255). ERRORLEVEL 0 when written; 1 when the BIOS has no
// font service (it leaves ES:BP at 0:0); 2 when the file cannot be made.
// tools/dump-font.sh 8x8 runs it in DOSBox.
#include <stdint.h>

#include "platform/dos/bios_font.h"
#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

void ComMain() {
    const BiosFont::Pointer lower = BiosFont::Find(BiosFont::Lower8x8);
    const BiosFont::Pointer upper = BiosFont::Find(BiosFont::Upper8x8);
    if (!BiosFont::Found(lower) || !BiosFont::Found(upper)) Terminate(1);
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    const uint16_t file = DosIo::Create(name);
    if (file == 0) Terminate(2);
    DosIo::WriteFar(file, lower.Segment, lower.Offset, 1024);
    DosIo::WriteFar(file, upper.Segment, upper.Offset, 1024);
    DosIo::Close(file);
    Terminate(0);
}
