#include "replay/replay.h"

#include <stdint.h>

#include "program/app/morventil.h"
#include "program/library/runtime.h"
#include "program/palette/animate.h"
#include "program/palette/sweeps.h"
#include "program/scene/bars.h"
#include "program/scene/title.h"

namespace Replay {

void StartScene() {
    InstallVgaDriver();
    RegisterVgaDriver();
    StartGraphics();
    DrawBars();
    DrawTitle();
    RevealPalette();
}

void StartSweeps() {
    Red = 2000;
    Green = 2000;
    Blue = 2000;
    SeedFromClock();
}

void Sweep() {
    SweepUp = 1 + RandomBelow(25) < 10;
    StepUp = 1 + RandomBelow(25) > 15;
    const uint8_t Channel = static_cast<uint8_t>(1 + RandomBelow(3));
    SweepPalette(SweepUp, StepUp, Channel);
}

}  // namespace Replay
