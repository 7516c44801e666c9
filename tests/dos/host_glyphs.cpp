// morventil-glyphs FILE: the desktop build's side of the glyph test. Writes
// the 8x8 glyphs for all 256 codes (8 bytes each, top row first) as the
// emulated adapter hands them to the graphics interface, for
// run-dos-tests.sh to compare with what the BIOS hands out in DOSBox. Built
// by the desktop build (tests/CMakeLists.txt), not the DOS one.
#include <stdio.h>

#include "program/library/adapter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: morventil-glyphs FILE\n");
        return 2;
    }
    FILE* file = fopen(argv[1], "wb");
    if (file == nullptr) {
        perror(argv[1]);
        return 3;
    }
    for (int code = 0; code < 256; ++code) {
        uint8_t rows[8];
        Adapter::CopyGlyph(static_cast<uint8_t>(code), rows);
        fwrite(rows, 1, sizeof rows, file);
    }
    return fclose(file) == 0 ? 0 : 3;
}
