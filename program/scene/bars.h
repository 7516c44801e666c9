// The nested bars: the palette blanked, 21 frames drawn unseen in colours 75
// to 95, then the palette registers restored so the whole scene shows at once.
#pragma once
#include <stdint.h>

// Number of inset steps: the bars use colours 75 to 75 + BarSteps. Set once
// by DrawBars (20 on every run), read by the sweeps.
extern int16_t BarSteps;

// The palette register or colour-table entry being written: the loop
// variable of the blanking, bar and reveal loops and of the sweeps.
extern int16_t ColorIndex;

// The rectangle of the bar being drawn; DrawBars alone uses them.
extern int16_t BarLeft, BarTop, BarRight, BarBottom;

// Graphics active and no draw yet from the generator in this run.
void DrawBars();

// After DrawBars (and the title): palette registers 1 to 15 get their own
// numbers again, so pixel p shows colour-table entry p.
void RevealPalette();
