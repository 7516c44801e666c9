#include "platform/win/settings_dialog.h"

#include <stdio.h>

#include "platform/win/program_icon.h"
#include "platform/win/resource_ids.h"
#include "platform/win/saver_settings.h"
#include "platform/win/utf16.h"

namespace Win {

namespace {

// What the dialog ended with.
enum : INT_PTR { Cancelled = 1, Gentle, Full };

INT_PTR CALLBACK OnDialog(HWND dialog, UINT message, WPARAM w, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            ShowProgramIcon(dialog);
            CheckDlgButton(dialog, MORVENTIL_SETTINGS_GENTLE, SaverSettings::Gentle() ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;  // the focus on the first control, the checkbox
        case WM_COMMAND:
            switch (LOWORD(w)) {
                case IDOK:
                    EndDialog(dialog,
                              IsDlgButtonChecked(dialog, MORVENTIL_SETTINGS_GENTLE) == BST_CHECKED ? Gentle : Full);
                    return TRUE;
                // Esc and the close button come as Cancel.
                case IDCANCEL: EndDialog(dialog, Cancelled); return TRUE;
                default: return FALSE;
            }
        default: return FALSE;
    }
}

// The system's words for an error number, in the user's language, on one
// line of UTF-8.
void Describe(DWORD error, char* text, size_t size) {
    wchar_t words[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        words, static_cast<DWORD>(sizeof words / sizeof words[0]), nullptr);
    if (length == 0) {
        snprintf(text, size, "error %lu", static_cast<unsigned long>(error));
        return;
    }
    for (wchar_t* c = words; *c != 0; ++c)
        if (*c == L'\r' || *c == L'\n') *c = L' ';
    for (DWORD end = length; end > 0 && (words[end - 1] == L' ' || words[end - 1] == L'.'); --end) words[end - 1] = 0;
    snprintf(text, size, "%s", Utf8(words).c_str());
}

}  // namespace

int ShowSettings(HWND owner, char* failure, size_t size) {
    const INT_PTR chosen = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(MORVENTIL_SETTINGS_DIALOG),
                                           owner, OnDialog, 0);
    char why[256];
    if (chosen <= 0) {
        Describe(GetLastError(), why, sizeof why);
        snprintf(failure, size, "morventil.scr: cannot show the settings: %s", why);
        return 1;
    }
    if (chosen == Cancelled) return 0;
    const LSTATUS saved = SaverSettings::SaveGentle(chosen == Gentle);
    if (saved == ERROR_SUCCESS) return 0;
    Describe(static_cast<DWORD>(saved), why, sizeof why);
    snprintf(failure, size, "morventil.scr: cannot store the setting in HKEY_CURRENT_USER\\Software\\Morventil: %s",
             why);
    return 1;
}

}  // namespace Win
