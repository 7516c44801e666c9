// DUMPSCEN: the program's own start-up, scene and sweeps, from the generator
// state that the clock gives at 13:45:30.25, then the screen as it stands
// after 3 and after 50 sweeps, each written to a file (SCENE3.BIN,
// SCENE50.BIN): 64000 bytes of video memory, then the 256 colour-table
// entries as red, green, blue (6 bits each) read back from the adapter.
#include <stdint.h>

#include "app/morventil.h"
#include "palette/animate.h"
#include "palette/sweeps.h"
#include "platform/dos/com.h"
#include "platform/graph.h"
#include "platform/runtime.h"
#include "scene/bars.h"
#include "scene/title.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

namespace {

constexpr uint32_t SeedAt134530_25 = 504958253;

void Dump(const char* name) {
    const uint16_t file = DosIo::Create(name);
    if (file == 0) return;
    DosIo::WriteFar(file, VideoMemory, 0, 64000);
    uint8_t table[768];
    OutByte(0x3C7, 0);
    for (uint16_t i = 0; i < sizeof table; ++i) table[i] = InByte(0x3C9);
    DosIo::Write(file, table, sizeof table);
    DosIo::Close(file);
}

// One sweep with its three draws, as the animation loop makes them.
void Sweep() {
    SweepUp = 1 + RandomBelow(25) < 10;
    StepUp = 1 + RandomBelow(25) > 15;
    const uint8_t Channel = static_cast<uint8_t>(1 + RandomBelow(3));
    SweepPalette(SweepUp, StepUp, Channel);
}

}  // namespace

void ComMain() {
    StartRunTime();
    ReadyGraphics();
    InstallVgaDriver();
    RegisterVgaDriver();
    StartGraphics();
    DrawBars();
    DrawTitle();
    RevealPalette();
    Red = 2000;
    Green = 2000;
    Blue = 2000;
    GeneratorState = SeedAt134530_25;
    uint16_t sweeps = 0;
    for (; sweeps < 3; ++sweeps) Sweep();
    Dump("SCENE3.BIN");
    for (; sweeps < 50; ++sweeps) Sweep();
    Dump("SCENE50.BIN");
    CloseGraph();
    HaltProgram(0);
}
