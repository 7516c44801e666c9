// The desktop program: the run, on the emulated VGA in a real window.
//
// The program itself takes no arguments. The desktop build reads the options
// of command_line.h: --help and --version print to standard output and end
// with 0, and an unknown option gets one line on standard error and 2, all
// before anything of the display is touched.
#include <SDL.h>
#include <stdio.h>

#include "app/morventil.h"
#include "platform/desktop/command_line.h"
#include "platform/desktop/descriptors.h"
#include "platform/desktop/start_screen.h"
#include "platform/emulated/gentle.h"

namespace {

// MORVENTIL_FLASH_FIGURE, from the build, is the measured figure as the man
// page, the menu entry and the package state it too.
const char Usage[] =
    "Usage: morventil [--gentle] [--start-screen]\n"
    "       morventil --help | --version\n"
    "\n"
    "Morventil (1991), a full-screen colour animation for a PC with a VGA\n"
    "adapter, on an emulated VGA: a tunnel of 21 nested frames and three lines\n"
    "of text, set in motion by rewriting the colour table as fast as the\n"
    "palette writes go. It starts at once, full screen; Alt+Enter or F11 puts\n"
    "it in a window.\n"
    "\n"
    "WARNING: the picture flashes " MORVENTIL_FLASH_FIGURE
    ".\n"
    "That is far above the limit of 3 flashes a second that WCAG 2.3.1 sets to\n"
    "protect people with photosensitive epilepsy. Do not run it if you, or anyone\n"
    "who may see the screen, may be sensitive to flashing light. --gentle shows\n"
    "it within that limit.\n"
    "\n"
    "  --gentle        the gentle view: the same program on a machine 100 times\n"
    "                  slower, its colours shown changing at a limited pace; it\n"
    "                  flashes " MORVENTIL_GENTLE_FLASH_FIGURE
    ".\n"
    "  --start-screen  first a screen with this warning: Enter or Space starts,\n"
    "                  G starts the gentle view, Esc leaves (the menu entry's way)\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Keys:\n"
    "  any key                      ends the run\n"
    "  Ctrl+Break (Ctrl+Pause)      is recorded; the next key ends the run with ^C\n"
    "  Alt+Enter, F11               switch between full screen and a window\n"
    "Shift, Ctrl and Alt on their own do not end it.\n"
    "\n"
    "Exit status:\n"
    "  0    a key ended the run\n"
    "  1    no display (\"VGA Monitor and Graphics Card Required\" on the terminal)\n"
    "  2    an unknown option (one line on standard error; nothing is shown)\n"
    "  255  Ctrl+Break, then a key; Ctrl-C in the terminal, SIGTERM, or the\n"
    "       window closed\n"
    "  200, 202  a run-time fault (division by zero, stack overflow)\n"
    "\n"
    "Arguments that do not begin with '-' are ignored. See morventil(6).\n";

const char Version[] = "morventil " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n";

// Writes the text to standard output; 0 when it all got there, else a line
// on standard error and 1.
int Print(const char* text) {
    if (fputs(text, stdout) >= 0 && fflush(stdout) == 0) return 0;
    perror("morventil: cannot write to standard output");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    const Host::CommandLine line = Host::ReadCommandLine(argc, argv);
    switch (line.What) {
        case Host::CommandLine::Action::Help: return Print(Usage);
        case Host::CommandLine::Action::Version: return Print(Version);
        case Host::CommandLine::Action::Fault:
            fprintf(stderr, "morventil: unknown option '%s' (try 'morventil --help')\n", line.Unknown);
            return 2;
        case Host::CommandLine::Action::Run: break;
    }
    bool gentle = line.Gentle;
    // Started as a menu entry starts it, with no option: the warning first.
    if (line.StartScreen || (argc == 1 && Host::StartedFromShell())) {
        const Host::StartChoice choice = Host::ShowStartScreen();
        if (choice == Host::StartChoice::Leave) return 0;
        // Without its warning the run does not start.
        if (choice == Host::StartChoice::Failed) {
            fprintf(stderr, "morventil: cannot show the start screen: %s\n", SDL_GetError());
            return 1;
        }
        if (choice == Host::StartChoice::Gentle) gentle = true;
    }
    Emulated::ShowGently(gentle);
    RunMorventil();
}
