// morventil-halts: the run-time services started as the program starts
// them, then what the argument names:
//   divide     a division by zero: "Runtime error 200 at ...", 200
//   recurse    the stack run out: "Runtime error 202 at ...", 202
//   console    on a console of its own, "ready" on standard output, then
//              waits for the console's Ctrl-C (under Wine, SIGINT): 255
//   foreign    a division fault raised in a system DLL, and
//   thread     one on a thread of the program's other than the run's: not
//              the program's to report; a handler of the test's own, after
//              the program's, ends the process with 42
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

LONG CALLBACK Bystander(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_INT_DIVIDE_BY_ZERO)
        TerminateProcess(GetCurrentProcess(), 42);
    return EXCEPTION_CONTINUE_SEARCH;
}

DWORD WINAPI DivideElsewhere(void*) {
    Sink = 100 / Zero;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    StartRunTime();
    const char* what = argc > 1 ? argv[1] : "";
    if (strcmp(what, "divide") == 0) Sink = 100 / Zero;
    if (strcmp(what, "recurse") == 0) Sink = Recurse(0);
    if (strcmp(what, "console") == 0) OnAConsole();
    if (strcmp(what, "foreign") == 0 || strcmp(what, "thread") == 0) {
        AddVectoredExceptionHandler(0, Bystander);
        if (what[0] == 'f') RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr);
        const HANDLE thread = CreateThread(nullptr, 0, DivideElsewhere, nullptr, 0, nullptr);
        if (thread != nullptr) WaitForSingleObject(thread, INFINITE);
    }
    return 99;
}
