// What differs between the systems the desktop program runs on, in its
// command line and its help: how an option is written, how help is asked
// for, where the program's messages show, how a run is ended from outside
// and where the manual is. Implemented by platform/unix/conventions.cpp and
// platform/win/conventions.cpp; the lines they share are the desktop's
// (help.cpp).
#pragma once

namespace Host::Conventions {

// Whether an option may also be written after '/', its name in any case,
// as Windows's own programs take them (/gentle).
extern const bool SlashOptions;
// The spellings of the help option beside --help and -h; the list ends with
// a null.
extern const char* const MoreHelpSpellings[];

// The help's own parts, each whole lines ending with a line end unless said:
// after "morventil ", how help is asked for, before " | --version" (no line end)
extern const char HelpUsage[];
// after --start-screen's "Esc leaves" (no indent on its first line)
extern const char HelpStartScreen[];
// the help option's line
extern const char HelpOption[];
// the exit statuses 1, 2 and 255
extern const char HelpExitStatuses[];
// the last lines
extern const char HelpClosing[];

}  // namespace Host::Conventions
