#include "platform/desktop/command_line.h"

#include <string.h>

#include "platform/desktop/conventions.h"

namespace Host {

namespace {

// The options' long names, and how each is written.
struct Option {
    const char* Name;
    const char* Written;
};
constexpr Option Options[] = {
    {"help", "--help"}, {"version", "--version"}, {"gentle", "--gentle"}, {"start-screen", "--start-screen"}};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == *b;
}

// The option whose long name this is, in any case; null for none.
const Option* Named(const char* name) {
    for (const Option& option : Options)
        if (SameLetters(name, option.Name)) return &option;
    return nullptr;
}

// The dashes an option is written with: '-', and the en dash (U+2013) and
// em dash (U+2014), in UTF-8, that word processors and chat programs make
// of "--" and "-". Returns the name after them; typographic tells whether
// there was one of the latter.
const char* AfterDashes(const char* word, bool* typographic) {
    *typographic = false;
    for (;;) {
        if (*word == '-') {
            ++word;
        } else if (static_cast<unsigned char>(word[0]) == 0xE2 && static_cast<unsigned char>(word[1]) == 0x80 &&
                   (static_cast<unsigned char>(word[2]) == 0x93 || static_cast<unsigned char>(word[2]) == 0x94)) {
            word += 3;
            *typographic = true;
        } else {
            return word;
        }
    }
}

bool AsksForHelp(const char* word) {
    if (strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0) return true;
    for (const char* const* spelling = Conventions::MoreHelpSpellings; *spelling != nullptr; ++spelling)
        if (strcmp(word, *spelling) == 0) return true;
    return false;
}

CommandLine Fault(const char* word, const char* meant) {
    CommandLine line;
    line.What = CommandLine::Action::Fault;
    line.Unknown = word;
    line.Meant = meant;
    return line;
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    bool answered = false;  // --help or --version met
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (strcmp(word, "--") == 0) break;
        const Option* option = nullptr;
        if (AsksForHelp(word)) {
            option = &Options[0];
        } else if (strcmp(word, "-V") == 0) {
            option = &Options[1];
        } else if (word[0] == '/' && Conventions::SlashOptions) {
            // Windows's way, in any case, as its own programs take them.
            option = Named(word + 1);
            if (option == nullptr) return Fault(word, nullptr);
        } else {
            bool typographic = false;
            const char* name = AfterDashes(word, &typographic);
            option = Named(name);
            if (name == word) {
                // A word, ignored unless it is an option's name without its
                // dashes: ignored, that would start the full effect for
                // someone who asked for something else.
                if (option != nullptr) return Fault(word, option->Written);
                continue;
            }
            // Written otherwise than it is (another dash, another case, one
            // dash for two), the option meant is named.
            const bool exact = option != nullptr && strncmp(word, "--", 2) == 0 && name == word + 2 &&
                               strcmp(name, option->Name) == 0;
            if (!exact) {
                if (option != nullptr) return Fault(word, option->Written);
                if (typographic && strcmp(name, "h") == 0) return Fault(word, "-h");
                if (typographic && strcmp(name, "V") == 0) return Fault(word, "-V");
                return Fault(word, nullptr);
            }
        }
        if (option == &Options[0] || option == &Options[1]) {
            if (!answered) line.What = option == &Options[0] ? CommandLine::Action::Help : CommandLine::Action::Version;
            answered = true;
        } else if (option == &Options[2]) {
            line.Gentle = true;
        } else {
            line.StartScreen = true;
        }
    }
    return line;
}

}  // namespace Host
