// The program's texts and failures on Windows (messages.h): on the console
// or the standard handles the program was started with, else (started from
// Explorer) in a message box; a long text, the help, in the program's text
// dialog, which scrolls and lines its columns up.
#include "platform/desktop/messages.h"

#include <stdio.h>
#include <windows.h>

#include <string>

#include "platform/win/console.h"
#include "platform/win/program_icon.h"
#include "platform/win/resource_ids.h"
#include "platform/win/utf16.h"

namespace Host {

namespace {

// A text of more lines than this goes to the text dialog.
constexpr int LinesInABox = 10;

void Box(const char* text, UINT icon) {
    MessageBoxW(nullptr, Win::Utf16(text).c_str(), L"Morventil", MB_OK | icon | MB_SETFOREGROUND);
}

HFONT Monospaced = nullptr;

INT_PTR CALLBACK OnTextDialog(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_INITDIALOG: {
            Win::ShowProgramIcon(dialog);
            const HWND text = GetDlgItem(dialog, MORVENTIL_TEXT);
            const HDC screen = GetDC(dialog);
            // 9 points, in a font whose letters are all as wide, as a console's.
            Monospaced = CreateFontW(-MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE,
                                     FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
            ReleaseDC(dialog, screen);
            if (Monospaced != nullptr) SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(Monospaced), FALSE);
            SetWindowTextW(text, reinterpret_cast<const wchar_t*>(l));
            // From its first line, once the dialog shows.
            SendMessageW(text, EM_SETSEL, 0, 0);
            PostMessageW(text, WM_VSCROLL, SB_TOP, 0);
            SetForegroundWindow(dialog);
            // On OK, not on the text, which would come selected.
            SetFocus(GetDlgItem(dialog, IDOK));
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

// The text in the text dialog; false where the program has none.
bool InTextDialog(const char* text) {
    // An edit control's lines end with CR LF.
    std::string lines;
    for (const char* c = text; *c != 0; ++c) {
        if (*c == '\n') lines += '\r';
        lines += *c;
    }
    const INT_PTR shown = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(MORVENTIL_TEXT_DIALOG), nullptr,
                                          OnTextDialog, reinterpret_cast<LPARAM>(Win::Utf16(lines.c_str()).c_str()));
    if (Monospaced != nullptr) DeleteObject(Monospaced);
    Monospaced = nullptr;
    return shown == 0;
}

}  // namespace

int ShowText(const char* text) {
    if (Win::Console::StartedWithout()) {
        int lines = 0;
        for (const char* c = text; *c != 0; ++c) lines += *c == '\n';
        if (lines <= LinesInABox || !InTextDialog(text)) Box(text, MB_ICONINFORMATION);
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
