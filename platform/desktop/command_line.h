// The desktop program's command line. The program itself takes no
// arguments; the desktop build answers --help (-h, and the system's own
// spellings such as Windows's /?: conventions.h), --version (-V), and two
// options of its own about how the run is shown: --gentle (gentle.h) and
// --start-screen, the warning before anything flashes (the menu entry's way
// in). Options may stand anywhere, in any order; "--" ends them. An argument
// that begins as an option does on the system ("-", on Windows "/" too) and
// is none of these is a fault, and so is an option's name without its dashes
// ("gentle": ignored, it would start the full effect); any other argument is
// ignored, as the original ignored its command line.
#pragma once

namespace Host {

struct CommandLine {
    enum class Action { Run, Help, Version, Fault };
    Action What = Action::Run;
    bool Gentle = false;
    bool StartScreen = false;
    // Action::Fault: the first argument that is no option of the program,
    // or an option's name without its dashes (Undashed: "gentle").
    const char* Unknown = nullptr;
    bool Undashed = false;
};

// A fault outweighs --help and --version; of those two, the first given
// is answered.
CommandLine ReadCommandLine(int argc, const char* const* argv);

}  // namespace Host
