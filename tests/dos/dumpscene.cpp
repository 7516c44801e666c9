// DUMPSCEN: the program's own start-up, scene and sweeps, from the generator
// state that the clock gives at 13:45:30.25, then the screen as it stands
// after 3 and after 50 sweeps, each written to a file (SCENE3.BIN,
// SCENE50.BIN): 64000 bytes of video memory, then the 256 colour-table
// entries as red, green, blue (6 bits each) read back from the adapter.
#include <stdint.h>

#include "platform/dos/com.h"
#include "program/library/graph.h"
#include "program/library/runtime.h"
#include "replay/replay.h"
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

}  // namespace

void ComMain() {
    StartRunTime();
    ReadyGraphics();
    Replay::StartScene();
    Replay::StartSweeps();
    GeneratorState = SeedAt134530_25;
    uint16_t sweeps = 0;
    for (; sweeps < 3; ++sweeps) Replay::Sweep();
    Dump("SCENE3.BIN");
    for (; sweeps < 50; ++sweeps) Replay::Sweep();
    Dump("SCENE50.BIN");
    CloseGraph();
    HaltProgram(0);
}
