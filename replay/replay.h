// The program's run replayed step by step, for the tools and test programs
// that need to stop it where the program itself would not: after a number of
// sweeps, at a fixed generator state, or for a fixed time. The steps are the
// program's own routines in the order RunMorventil and AnimatePalette call
// them; tests/unit/replay_test.cpp holds the two to the same calls.
#pragma once

namespace Replay {

// Start-up and scene: the driver installed and registered, graphics started,
// the bars and the title drawn on the blanked palette, then revealed. Each
// start-up failure ends the run as the program's does. Expects the run-time
// services and the graphics interface to be ready.
void StartScene();

// What the animation does before its first sweep: the components to 2000,
// the generator seeded from the clock. A caller that wants another state
// sets GeneratorState afterwards.
void StartSweeps();

// One sweep with its three draws (direction, sign, component), as the
// animation makes it; the keyboard is not polled.
void Sweep();

}  // namespace Replay
