// The program's stack on POSIX: ucontext's makecontext and swapcontext, on
// a stack mapped for it with an unmapped page below, so that running out of
// it faults at once instead of writing over what lies beneath.
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/libretro/coroutine.h"

namespace Libretro::Coroutine {

namespace {

constexpr size_t StackBytes = 1 << 20;

ucontext_t Caller, Body;
void* Mapping = nullptr;
size_t MappingBytes = 0;
void (*Entry)() = nullptr;
bool Started = false, Running = false, Done = true;

void Trampoline() {
    Entry();
    Finish();
}

void Unmap() {
    if (Mapping != nullptr) munmap(Mapping, MappingBytes);
    Mapping = nullptr;
}

}  // namespace

bool Start(void (*body)()) {
    Discard();
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    MappingBytes = StackBytes + page;
    void* mapping = mmap(nullptr, MappingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return false;
    Mapping = mapping;
    mprotect(Mapping, page, PROT_NONE);
    if (getcontext(&Body) != 0) {
        Unmap();
        return false;
    }
    Body.uc_stack.ss_sp = static_cast<char*>(Mapping) + page;
    Body.uc_stack.ss_size = StackBytes;
    Body.uc_link = nullptr;
    makecontext(&Body, Trampoline, 0);
    Entry = body;
    Started = true;
    Done = false;
    return true;
}

bool Resume() {
    if (!Started || Done) return false;
    Running = true;
    swapcontext(&Caller, &Body);
    Running = false;
    if (Done) Unmap();
    return !Done;
}

void HandBack() { swapcontext(&Body, &Caller); }

void Finish() {
    Done = true;
    setcontext(&Caller);
    __builtin_unreachable();
}

bool InBody() { return Running; }

void Discard() {
    Unmap();
    Started = false;
    Done = true;
}

}  // namespace Libretro::Coroutine
