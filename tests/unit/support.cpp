#include "tests/unit/support.h"

#include <stdio.h>
#include <stdlib.h>

#include "program/app/morventil.h"
#include "program/library/graph.h"
#include "program/library/runtime.h"

namespace Rig {

namespace {
std::vector<ColourWrite> Recorded;
}

void RecordWrite(int16_t index, int16_t red, int16_t green, int16_t blue) {
    Recorded.push_back({index, red, green, blue});
}

const std::vector<ColourWrite>& Writes() { return Recorded; }

void ResetMachine(Emulated::Script script) {
    if (script.OnColourEntry == nullptr) script.OnColourEntry = RecordWrite;
    Emulated::UseScript(script);
    ReadyGraphics();
    Emulated::TheVga().SetMode(0x03);
    Emulated::ClearKeystrokes();
    GeneratorState = 0;
    BreakPending = false;
    Recorded.clear();
}

void StartVgaGraphics() {
    InstallVgaDriver();
    RegisterVgaDriver();
    StartGraphics();
}

uint8_t BiosGlyphRow(uint8_t code, int row) {
    static uint8_t font[256 * 8];
    static bool read = false;
    if (!read) {
        FILE* file = fopen(MORVENTIL_BIOS_FONT, "rb");
        if (file == nullptr || fread(font, 1, sizeof font, file) != sizeof font) {
            fprintf(stderr, "cannot read the BIOS font %s\n", MORVENTIL_BIOS_FONT);
            abort();
        }
        fclose(file);
        read = true;
    }
    return font[code * 8 + row];
}

}  // namespace Rig
