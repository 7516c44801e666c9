// morventil-saver: the program as an X screensaver module, after the
// conventions of xscreensaver's display modes. It is the same run on the same
// emulated PC, bound differently: it draws into the window the daemon names
// (-window-id ID, or the XSCREENSAVER_WINDOW variable), into the root window
// (-root), or else into a window of its own; it reads no keys, which are the
// daemon's; and SIGTERM or SIGINT, the daemon's way of stopping it, end it
// with 0, as closing its own window does.
//
//   morventil-saver [-root | -window | -window-id ID] [-display DISPLAY] [-gentle | -full]
//
// The other options xscreensaver may hand a module are taken and do nothing
// here: -fps (its frame-rate overlay), -install (a colormap of its own: on a
// colormap's 8 bits the window always has one, installed, and needs none
// elsewhere) and -visual VISUAL (the window's own visual is drawn in,
// whatever its depth).
//
// The scene is the program's, revealed at once, and its sweeps run for ever,
// seeded from the clock at each start. A screensaver starts unasked, so it
// shows the gentle view (platform/emulated/shown.h) unless -full asks for
// the full effect; -gentle is the default said aloud, and -no-gentle, the
// settings' way before, is -full. The last of them given counts, so the
// settings' checkbox, unticked, can add -full to any command. Options may
// also be written with two dashes; ID is an X window id, a 32-bit number,
// decimal or hex with 0x. Nothing goes to standard output but the text
// --help and --version ask for. A bad command line gets one line on standard
// error and exit 2; a window id that names no window, "morventil-saver: no
// window ID" and exit 1; no display, the program's message line and exit 1.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/desktop/descriptors.h"
#include "platform/desktop/host.h"
#include "platform/emulated/shown.h"
#include "program/app/morventil.h"

namespace {

constexpr int UsageStatus = 2;
const char Usage[] = "usage: morventil-saver [-root | -window | -window-id ID] [-display DISPLAY] [-gentle | -full]";
const char Version[] = "morventil-saver " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE;

// An X window's id as xscreensaver writes it: hex with 0x, or decimal,
// digits alone to the end (no sign, no blanks). An id is 32 bits on the
// wire: a larger number would be cut to another window's.
bool ParseWindowId(const char* text, unsigned long* id) {
    if (text == nullptr) return false;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    if (*digits == 0) return false;
    unsigned long long value = 0;
    for (const char* p = digits; *p != 0; ++p) {
        int digit = 0;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (hex && *p >= 'a' && *p <= 'f') {
            digit = *p - 'a' + 10;
        } else if (hex && *p >= 'A' && *p <= 'F') {
            digit = *p - 'A' + 10;
        } else {
            return false;
        }
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull) return false;
    }
    if (value == 0) return false;
    *id = static_cast<unsigned long>(value);
    return true;
}

[[noreturn]] void BadCommandLine(const std::string& line) {
    fprintf(stderr, "morventil-saver: %s\n", line.c_str());
    exit(UsageStatus);
}

int Print(const char* line) {
    if (puts(line) >= 0 && fflush(stdout) == 0) return 0;
    perror("morventil-saver: cannot write to standard output");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    Host::Binding binding;
    binding.Shows = Host::Screen::OwnWindow;
    binding.Keys = false;
    binding.EndedFromOutside = 0;
    binding.Program = "morventil-saver";
    const char* named = nullptr;
    bool root = false;
    bool gentle = true;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option.rfind("--", 0) == 0) option.erase(0, 1);
        // The option's value, the next argument.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) BadCommandLine(option + " needs a value");
            return argv[++i];
        };
        if (option == "-root") {
            root = true;
        } else if (option == "-window") {
            root = false;
        } else if (option == "-gentle" || option == "-full" || option == "-no-gentle") {
            gentle = option == "-gentle";
        } else if (option == "-window-id") {
            named = value();
            if (*named == 0) BadCommandLine("-window-id: empty window id");
        } else if (option == "-display") {
            const char* display = value();
            if (*display == 0) BadCommandLine("-display: empty display name");
            setenv("DISPLAY", display, 1);
        } else if (option == "-visual") {
            value();
        } else if (option == "-fps" || option == "-install") {
        } else if (option == "-help" || option == "-h") {
            return Print(Usage);
        } else if (option == "-version") {
            return Print(Version);
        } else {
            BadCommandLine(std::string("unknown option '") + argv[i] + "'; " + Usage);
        }
    }
    const char* variable = getenv("XSCREENSAVER_WINDOW");
    if (named == nullptr && variable != nullptr && *variable != 0) named = variable;
    if (named != nullptr) {
        if (!ParseWindowId(named, &binding.Window))
            BadCommandLine(std::string("bad window id '") + named + "', expected a number such as 0x1e00007");
        binding.Shows = Host::Screen::Foreign;
    } else if (root) {
        binding.Shows = Host::Screen::Root;
    }
    Host::Bind(binding);
    Emulated::Shown().Choose(gentle ? Emulated::View::Gentle : Emulated::View::Full);
    RunMorventil();
}
