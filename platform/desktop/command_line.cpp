#include "platform/desktop/command_line.h"

#include <string.h>

#include "platform/desktop/conventions.h"

namespace Host {

namespace {

// An option's name written without its dashes ("gentle" for "--gentle"):
// ignored like any other word, it would start the full effect for someone
// who asked for something else.
bool NamesAnOption(const char* word) {
    static const char* const Names[] = {"help", "version", "gentle", "start-screen"};
    for (const char* name : Names)
        if (strcmp(word, name) == 0) return true;
    return false;
}

bool AsksForHelp(const char* word) {
    if (strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0) return true;
    for (const char* const* spelling = Conventions::MoreHelpSpellings; *spelling != nullptr; ++spelling)
        if (strcmp(word, *spelling) == 0) return true;
    return false;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool answered = false;  // --help or --version met
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (NamesAnOption(word)) {
            line.What = CommandLine::Action::Fault;
            line.Unknown = word;
            line.Undashed = true;
            return line;
        }
        if (word[0] == 0 || strchr(Conventions::OptionMarks, word[0]) == nullptr) continue;
        if (strcmp(word, "--") == 0) break;
        if (AsksForHelp(word)) {
            if (!answered) line.What = CommandLine::Action::Help;
            answered = true;
        } else if (strcmp(word, "--version") == 0 || strcmp(word, "-V") == 0) {
            if (!answered) line.What = CommandLine::Action::Version;
            answered = true;
        } else if (strcmp(word, "--gentle") == 0) {
            line.Gentle = true;
        } else if (strcmp(word, "--start-screen") == 0) {
            line.StartScreen = true;
        } else {
            line.What = CommandLine::Action::Fault;
            line.Unknown = word;
            return line;
        }
    }
    return line;
}

}  // namespace Host
