// The command line and the help as Windows programs write them
// (conventions.h): options begin with '-' or '/' (in any case), /? asks for help, messages
// show on the console the program was started from, or in a message box.
#include "platform/desktop/conventions.h"

namespace Host::Conventions {

const bool SlashOptions = true;
const char* const MoreHelpSpellings[] = {"/?", "-?", nullptr};

const char HelpUsage[] = "--help | /?";
const char HelpStartScreen[] =
    ";\n"
    "                  started from Explorer without --gentle, it shows this first\n";
const char HelpOption[] =
    "  -h, --help, /?, -?\n"
    "                  show this help and exit\n";
const char HelpExitStatuses[] =
    "  1    no display (\"VGA Monitor and Graphics Card Required\" on the console,\n"
    "       or in a message box)\n"
    "  2    an unknown option (one line on the console, or in a message box;\n"
    "       nothing is shown)\n"
    "  255  Ctrl+Break, then a key; Ctrl+C or Ctrl+Break in the console; the\n"
    "       window's close button, or Alt+F4\n";
const char HelpClosing[] =
    "Options may also be written after '/', in any case (/gentle), and may stand\n"
    "anywhere; '--' ends them. An option's name without its dashes, in another\n"
    "case or after an en or em dash is refused with 2; other words are ignored.\n"
    "README.txt, beside the program, tells more.\n";

}  // namespace Host::Conventions
