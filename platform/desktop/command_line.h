// The desktop program's command line. The program itself takes no
// arguments; the desktop build answers the options every installed program
// answers, and two of its own about how the run is shown:
//
//   --help, -h      the usage text (and the system's own spellings, such
//                   as Windows's /?: conventions.h)
//   --version, -V   the version
//   --gentle        the gentle view (platform/emulated/gentle.h)
//   --start-screen  a start screen with the warning before anything flashes
//                   (the menu entry's way in)
//
// Options may stand anywhere and in any order; "--" ends them. On Windows
// they may also be written after '/', in any case (/gentle, /START-SCREEN),
// as Windows's own programs take them. Everything else that begins with a
// dash is a fault: an unknown option, and also an option written in another
// case (--Gentle), with one dash (-gentle) or with the en or em dash that
// word processors make of "--" (U+2013, U+2014, as UTF-8), and an option's
// name without its dashes ("gentle", "GENTLE"). Each of those would
// otherwise start the full effect for someone who asked for the gentle
// view; the fault names the option meant. Any other argument is ignored,
// as the original ignored its command line.
#pragma once

namespace Host {

struct CommandLine {
    enum class Action { Run, Help, Version, Fault };
    Action What = Action::Run;
    bool Gentle = false;
    bool StartScreen = false;
    // Action::Fault: the first argument that is no option of the program,
    // and where it reads as one mistyped, the option meant ("--gentle").
    const char* Unknown = nullptr;
    const char* Meant = nullptr;
};

// A fault outweighs --help and --version; of those two, the first given
// is answered.
CommandLine ReadCommandLine(int argc, const char* const* argv);

}  // namespace Host
