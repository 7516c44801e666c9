// The command line and the help as Unix programs write them (conventions.h).
#include "platform/desktop/conventions.h"

namespace Host::Conventions {

const bool SlashOptions = false;
const char* const MoreHelpSpellings[] = {nullptr};

const char HelpUsage[] = "--help";
const char HelpStartScreen[] = " (the menu entry's way)\n";
const char HelpOption[] = "  -h, --help      show this help and exit\n";
const char HelpExitStatuses[] =
    "  1    no display (\"VGA Monitor and Graphics Card Required\" on the terminal)\n"
    "  2    an unknown option (one line on standard error; nothing is shown)\n"
    "  255  Ctrl+Break, then a key; Ctrl-C in the terminal, SIGTERM, or the\n"
    "       window closed\n";
const char HelpClosing[] =
    "Options may stand anywhere; '--' ends them. An option's name without its\n"
    "dashes, in another case or after an en or em dash is refused with 2; other\n"
    "words are ignored. See morventil(6).\n";

}  // namespace Host::Conventions
