#include "platform/libretro/run.h"

#include "platform/emulated/emulated.h"
#include "platform/emulated/shown.h"
#include "platform/libretro/coroutine.h"
#include "program/app/morventil.h"

namespace Libretro::Run {

namespace {

bool Running = false;
bool FrameDone = false;
uint8_t Status = 0;

// Each frame the beam completes is one frame of the frontend's: the program
// stops here until the frontend asks for the next.
void OnFrame(const Emulated::Vga&, const uint32_t*) {
    if (!Coroutine::InBody()) return;
    FrameDone = true;
    Coroutine::HandBack();
}

void Body() { RunMorventil(); }

}  // namespace

bool Begin(bool gentle) {
    Emulated::ClearKeystrokes();
    Emulated::Shown().Choose(gentle ? Emulated::View::Gentle : Emulated::View::Full);
    Emulated::Shown().OnFrame = OnFrame;
    Status = 0;
    Running = Coroutine::Start(Body);
    return Running;
}

bool Active() { return Running; }

Slice Next() {
    if (!Running) return {nullptr, true, Status};
    FrameDone = false;
    Running = Coroutine::Resume();
    return {FrameDone ? Emulated::Shown().Frame() : nullptr, !Running, Status};
}

void Abandon() {
    Coroutine::Discard();
    Running = false;
}

void End(uint8_t status) {
    Status = status;
    Coroutine::Finish();
}

}  // namespace Libretro::Run
