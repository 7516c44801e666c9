// The animation loop: random sweeps until a key is waiting.
#pragma once

// The direction and the sign drawn for the current sweep.
extern bool SweepUp, StepUp;

// Components to 2000, the generator seeded from the clock, then sweeps until
// a key waits after one; the key is left unread.
void AnimatePalette();
