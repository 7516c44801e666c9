#include "platform/desktop/help.h"

#include "platform/desktop/conventions.h"

namespace Host {

// MORVENTIL_FLASH_FIGURE and MORVENTIL_GENTLE_FLASH_FIGURE, from the build,
// are the measured figures as the man page, the menu entry and the package
// state them too.
std::string HelpText() {
    using namespace Conventions;
    std::string text;
    for (const char* part : {
             "Usage: morventil [--gentle] [--start-screen]\n"
             "       morventil ",
             HelpUsage,
             " | --version\n"
             "\n"
             "Morventil (1991), a full-screen colour animation for a PC with a VGA\n"
             "adapter, on an emulated VGA: a tunnel of 21 nested frames and three lines\n"
             "of text, set in motion by rewriting the colour table as fast as the\n"
             "palette writes go. It starts at once, full screen; Alt+Enter or F11 puts\n"
             "it in a window.\n"
             "\n"
             "WARNING: the picture flashes " MORVENTIL_FLASH_FIGURE ".\n"
             "That is far above the limit of 3 flashes a second that WCAG 2.3.1 sets to\n"
             "protect people with photosensitive epilepsy. Do not run it if you, or anyone\n"
             "who may see the screen, may be sensitive to flashing light. --gentle shows\n"
             "it within that limit.\n"
             "\n"
             "  --gentle        the gentle view: the same program on a machine 100 times\n"
             "                  slower, its colours changing at a limited pace; it flashes\n"
             "                  " MORVENTIL_GENTLE_FLASH_FIGURE ".\n"
             "  --start-screen  first a screen with this warning: G, Enter or Space start\n"
             "                  the gentle view, F the full effect and Esc leaves without\n"
             "                  starting",
             HelpStartScreen,
             HelpOption,
             "  -V, --version   show the version and exit\n"
             "\n"
             "Keys:\n"
             "  any key                      ends the run\n"
             "  Ctrl+Break (Ctrl+Pause)      is recorded; the next key ends the run with ^C\n"
             "  Alt+Enter, F11               switch between full screen and a window\n"
             "  Shift, Ctrl and Alt on their own do not end it.\n"
             "\n"
             "Exit status:\n"
             "  0    a key ended the run\n",
             HelpExitStatuses,
             "  200, 202  a run-time fault (division by zero, stack overflow)\n"
             "\n",
             HelpClosing,
         })
        text += part;
    return text;
}

}  // namespace Host
