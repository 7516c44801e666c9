// The colour stepper and the sweeps over the bars' colour-table entries.
#pragma once
#include <stdint.h>

// The running colour components, each kept within 0 to 2000.
extern int16_t Red, Green, Blue;

// Steps the component Channel names (1 Red, 2 Green, 3 Blue; any other value
// steps nothing and writes nothing) once for each entry from 75 up to
// 75 + BarSteps, or from 95 down to 95 - BarSteps, writing all three
// components into each entry.
void SweepPalette(bool Ascending, bool Increase, uint8_t Channel);
