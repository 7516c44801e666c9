// The program's run inside the core: started in the view chosen, on a stack
// of its own (coroutine.h), and driven one frame of the beam at a time. The
// frontend asks for a frame; the program runs until the beam completes it,
// or until the run ends, and hands control back there.
#pragma once
#include <stdint.h>

namespace Libretro::Run {

// Starts the program's run, in the gentle view (true) or the full effect:
// the program begins at the next Next. False when it cannot (no stack).
bool Begin(bool gentle);

// Whether a run has begun and not ended.
bool Active();

// What the run did for one frame of the frontend: the frame the beam
// completed (320 pixels by 400 lines, 0xFFRRGGBB; null when none did, as in
// the frame the run ended in), and whether the run has ended, with its exit
// status.
struct Slice {
    const uint32_t* Frame;
    bool Ended;
    uint8_t Status;
};
Slice Next();

// Drops a run that has not ended, wherever it stands.
void Abandon();

// For the machine: the run ends here with this exit status.
[[noreturn]] void End(uint8_t status);

}  // namespace Libretro::Run
