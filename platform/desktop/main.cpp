// The desktop program: the run, on the emulated VGA in a real window.
//
// The program itself takes no arguments. The desktop build answers two words
// that every installed program answers, and only as the first argument:
// "--help" and "--version" print to standard output and end with 0 before
// anything of the display is touched. Every other argument is ignored.
#include <stdio.h>
#include <string.h>

#include "app/morventil.h"
#include "platform/desktop/descriptors.h"

namespace {

// MORVENTIL_FLASH_FIGURE, from the build, is the measured figure as the man
// page, the menu entry and the package state it too.
const char Usage[] =
    "Usage: morventil [--help | --version]\n"
    "\n"
    "Morventil (1991), a full-screen colour animation for a PC with a VGA\n"
    "adapter, on an emulated VGA: a tunnel of 21 nested frames and three lines\n"
    "of text, set in motion by rewriting the colour table as fast as the\n"
    "palette writes go. It starts full screen.\n"
    "\n"
    "WARNING: the picture flashes " MORVENTIL_FLASH_FIGURE ".\n"
    "That is far above the limit of 3 flashes a second that WCAG 2.3.1 sets to\n"
    "protect people with photosensitive epilepsy. Do not run it if you, or anyone\n"
    "who may see the screen, may be sensitive to flashing light.\n"
    "\n"
    "Keys:\n"
    "  any key          ends the run\n"
    "  Ctrl+Break       is recorded; the next key ends the run with ^C\n"
    "  Alt+Enter, F11   switch between full screen and a window\n"
    "Shift, Ctrl and Alt alone are no keystrokes.\n"
    "\n"
    "Exit status:\n"
    "  0    a key ended the run\n"
    "  1    no display (\"VGA Monitor and Graphics Card Required\" on the terminal)\n"
    "  255  Ctrl+Break, then a key; Ctrl-C in the terminal, SIGTERM, or the\n"
    "       window closed\n"
    "  200, 202  a run-time fault (division by zero, stack overflow)\n"
    "\n"
    "Any other argument is ignored. See morventil(6).\n";

const char Version[] = "morventil " MORVENTIL_VERSION "\n";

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
    if (argc > 1 && strcmp(argv[1], "--help") == 0) return Print(Usage);
    if (argc > 1 && strcmp(argv[1], "--version") == 0) return Print(Version);
    RunMorventil();
}
