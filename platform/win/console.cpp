#include "platform/win/console.h"

#include <stdio.h>
#include <windows.h>

namespace Win::Console {

namespace {

bool Without = false;  // started with no handles and no console

bool Given(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

HANDLE OpenConsoleOutput() {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// A standard handle that was not given, and its C stream, on the console.
void OntoConsole(DWORD which, FILE* stream) {
    if (Given(which)) return;
    const HANDLE console = OpenConsoleOutput();
    if (console == INVALID_HANDLE_VALUE) return;
    SetStdHandle(which, console);
    // The C library took its streams from the handles there were at start.
    (void)freopen("CONOUT$", "w", stream);
}

void WriteAll(HANDLE handle, const char* text, size_t length) {
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, text, static_cast<DWORD>(length), &written, nullptr) || written == 0) return;
        text += written;
        length -= written;
    }
}

}  // namespace

void Attach() {
    const bool output = Given(STD_OUTPUT_HANDLE), error = Given(STD_ERROR_HANDLE);
    if (output && error) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        Without = !output && !error && !Given(STD_INPUT_HANDLE);
        return;
    }
    OntoConsole(STD_OUTPUT_HANDLE, stdout);
    OntoConsole(STD_ERROR_HANDLE, stderr);
}

bool StartedWithout() { return Without; }

bool WriteLine(const char* text, size_t length) {
    // The console, as a terminal program writes its terminal, even where
    // standard error goes elsewhere; standard error where there is none.
    static HANDLE console = OpenConsoleOutput();
    if (console != INVALID_HANDLE_VALUE) {
        WriteAll(console, text, length);
        return true;
    }
    if (!Given(STD_ERROR_HANDLE)) return false;
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), text, length);
    return true;
}

void WriteOutput(const char* text, size_t length) {
    if (Given(STD_OUTPUT_HANDLE)) WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text, length);
}

}  // namespace Win::Console
