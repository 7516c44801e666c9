#include "program/palette/animate.h"

#include <stdint.h>

#include "program/library/runtime.h"
#include "program/palette/sweeps.h"

bool SweepUp, StepUp;

void AnimatePalette() {
    Red = 2000;
    Green = 2000;
    Blue = 2000;
    SeedFromClock();
    for (;;) {
        SweepUp = 1 + RandomBelow(25) < 10;
        StepUp = 1 + RandomBelow(25) > 15;
        const uint8_t Channel = static_cast<uint8_t>(1 + RandomBelow(3));
        SweepPalette(SweepUp, StepUp, Channel);
        if (KeyWaiting()) break;
    }
}
