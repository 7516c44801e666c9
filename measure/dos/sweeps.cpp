// SWEEPS file: how fast the .COM sweeps. Starts up and draws the scene as
// the program does, then runs sweeps with their three draws and a keyboard
// poll each, as the animation loop makes them, for 182 ticks of the BIOS
// clock (10 s), and writes the number of sweeps to the file as decimal
// text. Built with the stack check or without it (MORVENTIL_DOS_STACK_CHECK),
// as the program is; measure/dos-sweep-rate.sh compares the two.
#include <stdint.h>

#include "platform/dos/com.h"
#include "program/library/graph.h"
#include "program/library/runtime.h"
#include "replay/replay.h"
#include "tests/dos/dosio.h"

using namespace RealMode;

namespace {

constexpr uint16_t TickCount = 0x6C;  // in the BIOS data area
constexpr uint16_t Ticks = 182;

uint16_t Now() { return PeekWord(BiosData, TickCount); }

}  // namespace

void ComMain() {
    char name[64];
    DosIo::FirstArgument(name, sizeof name);
    StartRunTime();
    ReadyGraphics();
    Replay::StartScene();
    Replay::StartSweeps();
    // Start on a tick's edge.
    const uint16_t before = Now();
    while (Now() == before) {
    }
    const uint16_t start = Now();
    uint32_t sweeps = 0;
    while (static_cast<uint16_t>(Now() - start) < Ticks) {
        Replay::Sweep();
        if (KeyWaiting()) break;
        ++sweeps;
    }
    CloseGraph();
    char text[12];
    uint8_t n = sizeof text;
    do {
        text[--n] = static_cast<char>('0' + sweeps % 10);
        sweeps /= 10;
    } while (sweeps != 0);
    const uint16_t file = DosIo::Create(name);
    if (file != 0) {
        DosIo::Write(file, text + n, static_cast<uint16_t>(sizeof text - n));
        DosIo::Close(file);
    }
    HaltProgram(file != 0 ? 0 : 2);
}
