// The run-time machine on Windows: the local clock, the console as the text
// screen (a message box where there is no console and no picture), the
// console's Ctrl-C and Ctrl-Break, a vectored exception handler for the
// division fault and the stack overflow of the run's own code, and the
// process exit. The keyboard
// buffer, fed by the window, is the emulated PC's
// (platform/emulated/machine_emulated.cpp).
#include <io.h>
#include <string.h>
#include <windows.h>

#include "platform/desktop/host.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/target.h"
#include "platform/win/console.h"
#include "platform/win/utf16.h"
#include "program/library/machine.h"
#include "program/library/runtime.h"

namespace Machine {

namespace {

PVOID ExceptionHandler = nullptr;
bool ConsoleHandlerTaken = false;
// Stack kept back for the handler when the stack runs out.
constexpr ULONG StackForOverflowBytes = 64 * 1024;

DWORD WINAPI ShowFault(void* line) {
    MessageBoxA(nullptr, static_cast<const char*>(line), "Morventil",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    return 0;
}

// "Runtime error NNN at SSSS:OOOO." on standard output, the address being the
// faulting instruction's offset in the program, split into two 16-bit
// halves; started with nowhere to write it (from Explorer), in a message box.
// Formatted by hand: it may run on the last of the stack.
[[noreturn]] void RuntimeError(int number, uintptr_t address) {
    const uintptr_t offset = address - reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
    char line[] = "Runtime error NNN at SSSS:OOOO.\n";
    line[14] = static_cast<char>('0' + number / 100 % 10);
    line[15] = static_cast<char>('0' + number / 10 % 10);
    line[16] = static_cast<char>('0' + number % 10);
    const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 4; ++i) {
        line[21 + i] = hex[offset >> (28 - 4 * i) & 15];
        line[26 + i] = hex[offset >> (12 - 4 * i) & 15];
    }
    Win::Console::WriteOutput(line, sizeof line - 1);
    if (Win::Console::StartedWithout()) {
        // The box from a thread of its own, with a stack of its own.
        line[sizeof line - 2] = 0;
        const HANDLE shower = CreateThread(nullptr, 0, ShowFault, line, 0, nullptr);
        if (shower != nullptr) WaitForSingleObject(shower, INFINITE);
    }
    HaltProgram(static_cast<uint16_t>(number));
}

// The program's own code: its module's image, which holds SDL and the C++
// run-time too (linked static), and the thread the run is on.
uintptr_t ImageStart = 0, ImageEnd = 0;
DWORD RunThread = 0;
bool StackKeptBack = false;  // SetThreadStackGuarantee took

void FindOwnCode() {
    const auto base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    ImageStart = reinterpret_cast<uintptr_t>(base);
    ImageEnd = ImageStart + nt->OptionalHeader.SizeOfImage;
    RunThread = GetCurrentThreadId();
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    const uintptr_t address = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
    // A fault elsewhere (a DLL's, another thread's) is not the program's to
    // report: whoever handles it there does.
    if (address < ImageStart || address >= ImageEnd || GetCurrentThreadId() != RunThread)
        return EXCEPTION_CONTINUE_SEARCH;
    switch (record.ExceptionCode) {
        // The processor's divide error: by zero, or a quotient too large.
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW: RuntimeError(200, address);
        // Only with stack kept back for reporting it.
        case EXCEPTION_STACK_OVERFLOW:
            if (StackKeptBack) RuntimeError(202, address);
            return EXCEPTION_CONTINUE_SEARCH;
        default: return EXCEPTION_CONTINUE_SEARCH;
    }
}

// The console's Ctrl-C and Ctrl-Break, and its window closed: the operating
// system's Ctrl-C. Runs on a thread of its own.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT: HaltProgram(Host::Bound().EndedFromOutside);
        default: return FALSE;
    }
}

}  // namespace

void TakeOverHandlers() {
    if (ExceptionHandler != nullptr) return;
    FindOwnCode();
    ULONG reserve = StackForOverflowBytes;
    StackKeptBack = SetThreadStackGuarantee(&reserve) != 0;
    ExceptionHandler = AddVectoredExceptionHandler(1, OnException);
    ConsoleHandlerTaken = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

void RestoreHandlers() {
    if (ExceptionHandler == nullptr) return;
    RemoveVectoredExceptionHandler(ExceptionHandler);
    ExceptionHandler = nullptr;
    if (ConsoleHandlerTaken) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    ConsoleHandlerTaken = false;
}

TimeOfDay ReadTimeOfDay() {
    if (Emulated::Scripted()) return Emulated::CurrentScript().Time;
    SYSTEMTIME local;
    GetLocalTime(&local);
    return {static_cast<uint8_t>(local.wHour), static_cast<uint8_t>(local.wMinute), static_cast<uint8_t>(local.wSecond),
            static_cast<uint8_t>(local.wMilliseconds / 10)};
}

void WriteTextLine(const char* text, uint8_t length) {
    char line[259];
    memcpy(line, text, length);
    line[length] = '\r';
    line[length + 1] = '\n';
    line[length + 2] = 0;
    if (Emulated::Scripted()) {
        // The tests' console is a file they read back, with the line end
        // the Unix machine writes.
        line[length] = '\n';
        (void)_write(Emulated::CurrentScript().ConsoleFd, line, length + 1u);
        return;
    }
    // Started from Explorer there is no console: where no picture was shown
    // either (no display), the line is shown in a message box, as the text
    // screen would have shown it. Windows's own box: SDL's needs the video
    // it could not start.
    if (!Win::Console::WriteLine(line, length + 2u) && !Emulated::Target::Present()) {
        MessageBoxW(nullptr, Win::Utf16(line, length).c_str(), L"Morventil", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
}

void ExitProcess(uint8_t status) {
    if (Emulated::Scripted() && Emulated::CurrentScript().BeforeExit != nullptr)
        Emulated::CurrentScript().BeforeExit(status);
    // At once, from any thread and from the exception handler on the last
    // of the stack: the C library's exit would run what the program never
    // set up, and from the stack overflow handler does not end with status.
    TerminateProcess(GetCurrentProcess(), status);
    for (;;) {
    }
}

}  // namespace Machine
