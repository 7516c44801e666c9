// The program's stack on Windows: a fiber. The frontend's thread becomes a
// fiber only while the program runs, and is left as it was found.
#include <windows.h>

#include "platform/libretro/coroutine.h"

namespace Libretro::Coroutine {

namespace {

constexpr SIZE_T StackBytes = 1 << 20;

void* Caller = nullptr;
void* Body = nullptr;
void (*Entry)() = nullptr;
bool Running = false, Done = true;

void CALLBACK Trampoline(void*) {
    Entry();
    Finish();
}

// The fiber running now. (GCC 12 takes the TEB read inside mingw-w64's
// GetCurrentFiber, an offset from the gs segment, for a read past an array
// of length 0.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
void* CurrentFiber() { return GetCurrentFiber(); }
#pragma GCC diagnostic pop

}  // namespace

bool Start(void (*body)()) {
    Discard();
    Entry = body;
    Body = CreateFiber(StackBytes, Trampoline, nullptr);
    Done = Body == nullptr;
    return Body != nullptr;
}

bool Resume() {
    if (Body == nullptr || Done) return false;
    const bool converted = !IsThreadAFiber();
    Caller = converted ? ConvertThreadToFiber(nullptr) : CurrentFiber();
    if (Caller == nullptr) return false;
    Running = true;
    SwitchToFiber(Body);
    Running = false;
    if (converted) ConvertFiberToThread();
    if (Done) Discard();
    return !Done;
}

void HandBack() { SwitchToFiber(Caller); }

void Finish() {
    Done = true;
    SwitchToFiber(Caller);
    __builtin_unreachable();
}

bool InBody() { return Running; }

void Discard() {
    if (Body != nullptr) DeleteFiber(Body);
    Body = nullptr;
    Done = true;
}

}  // namespace Libretro::Coroutine
