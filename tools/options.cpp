/*
 * Matches a command line against a table of options and hands each value to that option's Take,
 * which stores it and judges its form. The first fault comes back as message text and an empty
 * result means success, so printing and the exit status stay with the caller. Values are stored as
 * they are met, so a later fault leaves earlier ones in the settings.
 */
#include "tools/options.h"

#include <vector>

namespace Tools {

namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Two decimal digits at text[at], at most max.
std::optional<uint8_t> TwoDigits(std::string_view text, size_t at, int max) {
    // Neither index is checked here: the caller must have made sure that text reaches at + 1.
    const char high = text[at], low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return std::nullopt;
    const int value = (high - '0') * 10 + (low - '0');
    if (value > max) return std::nullopt;
    return static_cast<uint8_t>(value);
}

}  // namespace

std::optional<std::string> ParseOptions(int argc, const char* const* argv,
                                        std::span<const Option> options) {
    std::vector<bool> seen(options.size(), false);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        size_t which = 0;
        while (which < options.size() && options[which].Name != arg) ++which;
        if (which == options.size()) {
            if (arg.starts_with("-")) return "unknown option " + Quoted(arg);
            return "unexpected argument " + Quoted(arg);
        }
        const Option& option = options[which];
        const std::string name(option.Name);
        if (seen[which]) return name + " is given more than once";
        seen[which] = true;
        // A following option is not taken for this one's value: "--log --png
        // x" is a forgotten value, not a file called "--png".
        if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--"))
            return name + " needs a value (" + std::string(option.ValueForm) + ")";
        // Stepping i here makes the loop's own ++i land on the next name. A value with a single
        // dash, such as "-5", gets this far and is left to Take.
        const std::string_view value = argv[++i];
        if (!option.Take(value))
            return name + ": bad value " + Quoted(value) + ", expected " +
                   std::string(option.ValueForm);
    }
    for (size_t which = 0; which < options.size(); ++which)
        if (options[which].Required && !seen[which])
            return std::string(options[which].Name) + " is required (" +
                   std::string(options[which].ValueForm) + ")";
    return std::nullopt;
}

std::optional<Machine::TimeOfDay> ParseTimeOfDay(std::string_view text) {
    // The length is tested first, which keeps the fixed positions here and in TwoDigits inside the
    // text.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.')
        return std::nullopt;
    const auto hours = TwoDigits(text, 0, 23);
    const auto minutes = TwoDigits(text, 3, 59);
    const auto seconds = TwoDigits(text, 6, 59);
    const auto hundredths = TwoDigits(text, 9, 99);
    if (!hours || !minutes || !seconds || !hundredths) return std::nullopt;
    return Machine::TimeOfDay{*hours, *minutes, *seconds, *hundredths};
}

std::optional<uint32_t> ParseCount(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Testing after every digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit sum cannot wrap: 4294967295 passes, 4294967296 does not.
        if (value > UINT32_MAX) return std::nullopt;
    }
    // Leading zeros are accepted, so "007" gives 7, but "000" ends here.
    if (value == 0) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::function<bool(std::string_view)> IntoPath(std::string& path) {
    // The function holds a reference, so path must outlive it.
    return [&path](std::string_view value) {
        if (value.empty()) return false;
        path = value;
        return true;
    };
}

}  // namespace Tools
