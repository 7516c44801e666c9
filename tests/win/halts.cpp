// morventil-halts: the run-time services started as the program starts
// them, then what the argument names:
//   divide     a division by zero: "Runtime error 200 at ...", 200
//   recurse    the stack run out: "Runtime error 202 at ...", 202
//   console    on a console of its own, "ready" on standard output, then
//              waits for the console's Ctrl-C (under Wine, SIGINT): 255
// A run the handlers do not end ends with 99.
#include <string.h>
#include <windows.h>

#include "platform/desktop/descriptors.h"
#include "program/library/runtime.h"

namespace {

volatile int Zero = 0;
volatile int Sink;

// Each call holds a page of stack and uses it after the call returns, so
// the compiler can neither drop the frame nor turn the call into a loop.
__attribute__((noinline)) int Recurse(int depth) {
    volatile char page[4096];
    page[depth % sizeof page] = static_cast<char>(depth);
    return Recurse(depth + 1) + page[(depth * 7) % sizeof page];
}

// On a console, as when started from one, waiting for its Ctrl-C.
void OnAConsole() {
    if (GetConsoleWindow() == nullptr) AllocConsole();
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\n", 6, &written, nullptr);
    Sleep(20000);
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    StartRunTime();
    const char* what = argc > 1 ? argv[1] : "";
    if (strcmp(what, "divide") == 0) Sink = 100 / Zero;
    if (strcmp(what, "recurse") == 0) Sink = Recurse(0);
    if (strcmp(what, "console") == 0) OnAConsole();
    return 99;
}
