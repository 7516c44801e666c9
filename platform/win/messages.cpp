// The program's texts and failures on Windows (messages.h): on the console
// or the standard handles the program was started with, else (started from
// Explorer) in a message box.
#include "platform/desktop/messages.h"

#include <stdio.h>
#include <windows.h>

#include "platform/win/console.h"

namespace Host {

namespace {

void Box(const char* text, UINT icon) { MessageBoxA(nullptr, text, "Morventil", MB_OK | icon | MB_SETFOREGROUND); }

}  // namespace

int ShowText(const char* text) {
    if (Win::Console::StartedWithout()) {
        Box(text, MB_ICONINFORMATION);
        return 0;
    }
    if (fputs(text, stdout) >= 0 && fflush(stdout) == 0) return 0;
    perror("morventil: cannot write to standard output");
    return 1;
}

void ShowError(const char* line) {
    char text[512];
    const int length = snprintf(text, sizeof text, "%s\r\n", line);
    if (length > 0 && static_cast<size_t>(length) < sizeof text &&
        Win::Console::WriteLine(text, static_cast<size_t>(length)))
        return;
    Box(line, MB_ICONERROR);
}

}  // namespace Host
