// morventil.scr: the program as a Windows screensaver. It is the same run on
// the same emulated PC, bound differently: full screen, ended with 0 by any
// key, click or move of the mouse (/s); or in the preview window of the
// screensaver settings, given by its handle, ended with 0 when that window
// goes (/p HWND). The scene is the program's, revealed at once, and its
// sweeps run for ever, seeded from the clock at each start.
//
//   morventil.scr /s | /p HWND | /c[:HWND]
//
// Windows writes the options in either case, with / or -, and the handle
// after a colon or as the next argument. /c, the settings, and no option at
// all (Explorer's "Configure", and a double-click) say in a message box that
// there is nothing to set. A bad command line gets a message box and exit 2.
#include <stdint.h>
#include <stdlib.h>
#include <windows.h>

#include "app/morventil.h"
#include "platform/desktop/descriptors.h"
#include "platform/desktop/host.h"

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

[[noreturn]] void Say(const char* text, UINT icon, int status) {
    MessageBoxA(nullptr, text, "Morventil", MB_OK | icon | MB_SETFOREGROUND);
    exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    const char* option = argc > 1 ? argv[1] : "/c";
    const char letter = (option[0] == '/' || option[0] == '-') ? static_cast<char>(option[1] | 0x20) : 0;
    const char* after = letter != 0 && option[2] == ':'
                            ? option + 3
                            : (letter != 0 && option[2] == 0 && argc > 2 ? argv[2] : nullptr);
    if (letter == 0 || (option[2] != 0 && option[2] != ':'))
        Say("Unknown option. morventil.scr takes /s (show), /p HWND (preview) or /c (settings).", MB_ICONERROR,
            UsageStatus);
    Host::Binding binding;
    binding.Keys = false;
    binding.EndedFromOutside = 0;
    switch (letter) {
        case 's':
            binding.Shows = Host::Screen::FullScreen;
            binding.InputEnds = true;
            break;
        case 'p':
            if (!ParseHandle(after, &binding.Window))
                Say("/p needs the preview window's handle.", MB_ICONERROR, UsageStatus);
            binding.Shows = Host::Screen::Foreign;
            break;
        case 'c':
            Say("Morventil has no settings.\n\nWARNING: the picture flashes " MORVENTIL_FLASH_FIGURE
                ", far above the limit of 3 flashes a second that WCAG 2.3.1 sets to protect people with "
                "photosensitive epilepsy.",
                MB_ICONINFORMATION, 0);
        default:
            Say("Unknown option. morventil.scr takes /s (show), /p HWND (preview) or /c (settings).", MB_ICONERROR,
                UsageStatus);
    }
    // The display may still sleep while the saver runs (SDL's hint, through
    // the environment: SDL's header would take main for its own).
    SetEnvironmentVariableA("SDL_VIDEO_ALLOW_SCREENSAVER", "1");
    Host::Bind(binding);
    RunMorventil();
}
