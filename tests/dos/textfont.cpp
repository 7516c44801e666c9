// TEXTFONT file: writes the VGA BIOS's 8x16 glyphs for all 256 codes, 16
// bytes each, top row first, bit 7 the leftmost pixel: 4096 bytes, the font
// of the 80x25 text mode as the BIOS hands it out through INT 10h AX=1130h
// BH=06h (ES:BP at the glyphs, CX the bytes per glyph). ERRORLEVEL 0 when
// written; 1 when the BIOS has no such font (ES:BP left at 0:0, or glyphs
// that are not 16 bytes); 2 when the file cannot be made.
// run-dos-tests.sh compares it with bios-font-8x16.bin.
#include <stdint.h>

#include "platform/dos/bios_font.h"
#include "platform/dos/com.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

void ComMain() {
    uint16_t glyphBytes;
    const BiosFont::Pointer font = BiosFont::Find(BiosFont::Text8x16, &glyphBytes);
    if (!BiosFont::Found(font) || glyphBytes != 16) Terminate(1);
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    const uint16_t file = DosIo::Create(name);
    if (file == 0) Terminate(2);
    DosIo::WriteFar(file, font.Segment, font.Offset, 4096);
    DosIo::Close(file);
    Terminate(0);
}
