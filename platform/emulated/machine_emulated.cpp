// The parts of the run-time machine that every target of the emulated PC
// shares: the keyboard buffer as the program polls it, fed by the target's
// display or by a script, and the script itself. The clock, the text screen,
// the handlers and the process are each target's own.
#include "platform/emulated/emulated.h"
#include "platform/emulated/target.h"
#include "program/library/machine.h"

namespace Emulated {

namespace {
Script TheScript;
bool ScriptActive = false;
uint32_t Polls = 0;
bool KeyFoundReported = false;
}  // namespace

void UseScript(const Script& script) {
    TheScript = script;
    ScriptActive = true;
    Polls = 0;
    KeyFoundReported = false;
}

bool Scripted() { return ScriptActive; }
const Script& CurrentScript() { return TheScript; }
uint32_t KeyboardPolls() { return Polls; }

}  // namespace Emulated

namespace Machine {

bool KeystrokeWaiting() {
    using namespace Emulated;
    ++Polls;
    if (Scripted()) {
        if (TheScript.KeyAtPoll != 0 && Polls == TheScript.KeyAtPoll) PushKeystroke(0x1C0D);
    } else {
        Target::Service(TheVga());
    }
    const bool waiting = KeystrokesQueued() > 0;
    if (waiting && !KeyFoundReported) {
        KeyFoundReported = true;
        if (Scripted() && TheScript.OnKeyFound != nullptr) TheScript.OnKeyFound();
    }
    return waiting;
}

void DiscardKeystrokes() { Emulated::ClearKeystrokes(); }

}  // namespace Machine
