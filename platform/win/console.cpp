#include "platform/win/console.h"

#include <stdio.h>
#include <windows.h>

#include "platform/win/utf16.h"

namespace Win::Console {

namespace {

bool Without = false;  // started with no handles and no console

// A handle the program was given: one that names a file, a pipe, a
// device or a console. Explorer may pass a monitor's handle in the place of
// standard output, which names none of these.
bool Usable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

bool Given(DWORD which) { return Usable(GetStdHandle(which)); }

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

// UTF-8 text onto a handle: as UTF-16 where it is a console, which would
// otherwise read the bytes in its own code page; as they are elsewhere.
void WriteText(HANDLE handle, const char* text, size_t length) {
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) {
        WriteAll(handle, text, length);
        return;
    }
    const std::wstring wide = Utf16(text, length);
    for (size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) ||
            written == 0)
            return;
        at += written;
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
    // Standard error where it was sent to a file or a pipe (2>err.txt);
    // else the console, as a terminal program writes its terminal; else
    // standard error, whatever it is.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    const bool given = Usable(error);
    const DWORD type = given ? GetFileType(error) : FILE_TYPE_UNKNOWN;
    if (given && (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE)) {
        WriteText(error, text, length);
        return true;
    }
    static HANDLE console = OpenConsoleOutput();
    if (console != INVALID_HANDLE_VALUE) {
        WriteText(console, text, length);
        return true;
    }
    if (!given) return false;
    WriteText(error, text, length);
    return true;
}

void WriteOutput(const char* text, size_t length) {
    if (Given(STD_OUTPUT_HANDLE)) WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text, length);
}

}  // namespace Win::Console
