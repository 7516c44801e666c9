// morventil-saver: the program as an X screensaver module, after the
// conventions of xscreensaver's display modes. It is the same run on the same
// emulated PC, bound differently: it draws into the window the daemon names
// (-window-id ID, or the XSCREENSAVER_WINDOW variable), into the root window
// (-root), or else into a window of its own; it reads no keys, which are the
// daemon's; and SIGTERM or SIGINT, the daemon's way of stopping it, end it
// with 0, as closing its own window does.
//
//   morventil-saver [-root | -window | -window-id ID]
//
// The scene is the program's, revealed at once, and its sweeps run for ever,
// seeded from the clock at each start. Options may also be written with two
// dashes; ID is a number, decimal or hex with 0x. Nothing goes to standard
// output but the text --help asks for. A bad command line gets one line on
// standard error and exit 2; no display, or no such window, the program's
// message line and exit 1.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "app/morventil.h"
#include "platform/desktop/descriptors.h"
#include "platform/desktop/host.h"

namespace {

constexpr int UsageStatus = 2;
const char Usage[] = "usage: morventil-saver [-root | -window | -window-id ID]";

// An X window's id as xscreensaver writes it: hex with 0x, or decimal.
bool ParseWindowId(const char* text, unsigned long* id) {
    if (text == nullptr || *text == 0) return false;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    if (*digits == 0 || *digits == '-' || *digits == '+' || *digits == ' ') return false;
    char* end = nullptr;
    const unsigned long value = strtoul(digits, &end, hex ? 16 : 10);
    if (*end != 0 || value == 0) return false;
    *id = value;
    return true;
}

[[noreturn]] void BadCommandLine(const std::string& line) {
    fprintf(stderr, "morventil-saver: %s\n", line.c_str());
    exit(UsageStatus);
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    Host::Binding binding;
    binding.Shows = Host::Screen::OwnWindow;
    binding.Keys = false;
    binding.EndedFromOutside = 0;
    const char* named = nullptr;
    bool root = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option.rfind("--", 0) == 0) option.erase(0, 1);
        if (option == "-root") {
            root = true;
        } else if (option == "-window") {
            root = false;
        } else if (option == "-window-id") {
            if (i + 1 >= argc) BadCommandLine("-window-id needs a window id");
            named = argv[++i];
            if (*named == 0) BadCommandLine("-window-id: empty window id");
        } else if (option == "-help" || option == "-h") {
            puts(Usage);
            return 0;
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
    RunMorventil();
}
