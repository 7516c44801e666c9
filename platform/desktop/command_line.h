// The desktop program's command line. The program itself takes no
// arguments; the desktop build answers --help (-h, and the system's own
// spellings such as Windows's /?: conventions.h), --version (-V), and two
// options of its own about how the run is shown: --gentle (gentle.h) and
// --start-screen, the warning before anything flashes (the menu entry's way
// in). Options may stand anywhere, in any order ("--" ends them), and on
// Windows also after '/' in any case (/gentle). Anything else that begins
// with a dash (another case, one dash, the en or em dash a word processor
// makes of "--") or is an option's name without its dashes ("gentle") is a
// fault naming the option meant, since it would start the full effect; any
// other argument is ignored, as the original ignored its command line.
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
