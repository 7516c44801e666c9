// morventil.scr: the program as a Windows screensaver. It is the same run on
// the same emulated PC, bound differently: full screen, ended with 0 by any
// key, click or move of the mouse (/s); or in the preview window of the
// screensaver settings, given by its handle, ended with 0 when that window
// goes (/p HWND). The scene is the program's, revealed at once, and its
// sweeps run for ever, seeded from the clock at each start. Both show the
// gentle view unless the settings chose the full effect (saver_settings.h).
//
//   morventil.scr /s | /p HWND | /c[:HWND]
//
// Windows writes the options in either case, with / or -, and the handle
// after a colon or as the next argument. /c, the settings, and no option at
// all (Explorer's "Configure") open the settings dialog, owned by the window
// given (settings_dialog.h). A bad command line, or a preview window that
// does not exist, gets one line and exit 2: on the console the saver was
// started from, else in a message box (messages.h).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/desktop/descriptors.h"
#include "platform/desktop/host.h"
#include "platform/desktop/messages.h"
#include "platform/emulated/shown.h"
#include "platform/win/saver_settings.h"
#include "platform/win/settings_dialog.h"
#include "platform/win/utf16.h"
#include "program/app/morventil.h"

namespace {

constexpr int UsageStatus = 2;

// A window handle as Windows writes it on a saver's command line: decimal,
// of the handle's 32 bits (which is all of it a 64-bit Windows uses: the
// rest is their sign).
bool ParseHandle(const char* text, uintptr_t* handle) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    const unsigned long long value = strtoull(text, &end, 10);
    if (*end != 0 || value == 0 || value > UINT32_MAX) return false;
    *handle = static_cast<uintptr_t>(static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(value))));
    return true;
}

[[noreturn]] void Fail(const char* line, int status) {
    Host::ShowError(line);
    exit(status);
}

[[noreturn]] void FailUnknown(const char* option) {
    char line[200];
    snprintf(line, sizeof line,
             "morventil.scr: unknown option '%.40s'; it takes /s (show), /p HWND (preview) or /c (settings)", option);
    Fail(line, UsageStatus);
}

}  // namespace

int main(int, char**) {
    Host::OpenStandardDescriptors();
    // The arguments in UTF-8, as the lines that name them are written.
    const std::vector<std::string> arguments = Win::Arguments();
    const int argc = static_cast<int>(arguments.size());
    const char* option = argc > 1 ? arguments[1].c_str() : "/c";
    // "/s", "-S", "/p:1234": a mark, one letter, and at most a colon after it.
    const bool marked = (option[0] == '/' || option[0] == '-') && option[1] != 0;
    const char letter = marked ? static_cast<char>(option[1] | 0x20) : 0;
    if (letter == 0 || (option[2] != 0 && option[2] != ':')) FailUnknown(option);
    const char* after = option[2] == ':' ? option + 3 : (argc > 2 ? arguments[2].c_str() : nullptr);
    Host::Binding binding;
    binding.Keys = false;
    binding.EndedFromOutside = 0;
    switch (letter) {
        case 's':
            binding.Shows = Host::Screen::FullScreen;
            binding.EveryMonitor = true;
            binding.InputEnds = true;
            break;
        case 'p': {
            if (!ParseHandle(after, &binding.Window))
                Fail("morventil.scr: /p needs the preview window's handle", UsageStatus);
            if (!IsWindow(reinterpret_cast<HWND>(binding.Window))) {
                char line[100];
                snprintf(line, sizeof line, "morventil.scr: the preview window %.20s does not exist", after);
                Fail(line, UsageStatus);
            }
            binding.Shows = Host::Screen::Foreign;
            break;
        }
        case 'c': {
            // The handle, where given, is the window the dialog belongs to.
            uintptr_t owner = 0;
            if (after != nullptr && !ParseHandle(after, &owner))
                Fail("morventil.scr: /c takes the settings window's handle, or nothing", UsageStatus);
            HWND window = reinterpret_cast<HWND>(owner);
            char failure[400];
            const int status = Win::ShowSettings(IsWindow(window) ? window : nullptr, failure, sizeof failure);
            if (status != 0) Fail(failure, status);
            return 0;
        }
        default: FailUnknown(option);
    }
    Emulated::Shown().Choose(Win::SaverSettings::Gentle() ? Emulated::View::Gentle : Emulated::View::Full);
    // The display may still sleep while the saver runs (SDL's hint, through
    // the environment: SDL's header would take main for its own).
    SetEnvironmentVariableA("SDL_VIDEO_ALLOW_SCREENSAVER", "1");
    Host::Bind(binding);
    RunMorventil();
}
