// The keyboard buffer, kept the way the PC BIOS keeps it: a ring of 16 words
// with one always free, so at most 15 keystrokes wait. Filled from the
// display's key events or from a script; the program only ever peeks.
#include "platform/emulated/emulated.h"
#include "program/library/runtime.h"

namespace Emulated {

namespace {
constexpr int Slots = 16;
uint16_t Ring[Slots];
int Head = 0;
int Tail = 0;
}  // namespace

bool PushKeystroke(uint16_t word) {
    const int next = (Tail + 1) % Slots;
    if (next == Head) return false;  // full: the BIOS beeps and drops it
    Ring[Tail] = word;
    Tail = next;
    return true;
}

int KeystrokesQueued() { return (Tail - Head + Slots) % Slots; }

void ClearKeystrokes() { Head = Tail; }

void PressCtrlBreak() {
    ClearKeystrokes();
    BreakPending = true;
}

}  // namespace Emulated
