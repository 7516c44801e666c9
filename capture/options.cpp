#include "capture/options.h"

#include "capture/quoted.h"

#include <getopt.h>
#include <stdlib.h>

#include <vector>

namespace Capture {

namespace {

// Two decimal digits at text[at], at most max.
std::optional<uint8_t> TwoDigits(std::string_view text, size_t at, int max) {
    const char high = text[at], low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return std::nullopt;
    const int value = (high - '0') * 10 + (low - '0');
    if (value > max) return std::nullopt;
    return static_cast<uint8_t>(value);
}

std::string NeedsValue(const Option& option) {
    return std::string(option.Name) + " needs a value (" + std::string(option.ValueForm) + ")";
}

// The options whose names begin with what was written ("--sec"), for an
// abbreviation getopt_long could not place.
std::string Candidates(std::string_view written, std::span<const Option> options) {
    const std::string_view name = written.substr(0, written.find('='));
    std::string list;
    for (const Option& option : options)
        if (option.Name.starts_with(name)) list += (list.empty() ? "" : ", ") + std::string(option.Name);
    return list;
}

}  // namespace

std::optional<std::string> ParseOptions(int argc, char* const* argv, std::span<const Option> options) {
    // getopt_long's table: each option's val is its row + 1, so that the
    // answer names the row (short options, which none of the tools take, are
    // printable characters and cannot be confused with these).
    std::vector<std::string> names;
    names.reserve(options.size());
    std::vector<option> table;
    for (size_t i = 0; i < options.size(); ++i) {
        names.emplace_back(options[i].Name.substr(2));
        table.push_back({names.back().c_str(), options[i].ValueForm.empty() ? no_argument : required_argument, nullptr,
                         static_cast<int>(i + 1)});
    }
    table.push_back({nullptr, 0, nullptr, 0});

    std::vector<bool> seen(options.size(), false);
    opterr = 0;  // the messages are ours, one line each
    optind = 0;  // start afresh
    // "+": stop at the first argument that is not an option; ":": a value
    // missing at the end of the line is told apart from an unknown option.
    for (;;) {
        const int got = getopt_long(argc, argv, "+:", table.data(), nullptr);
        if (got == -1) break;
        const char* const element = argv[optind - 1];
        const bool known = got >= 1 && static_cast<size_t>(got) <= options.size();
        if (got == ':') return NeedsValue(options[static_cast<size_t>(optopt - 1)]);
        if (got == '?') {
            if (optopt >= 1 && static_cast<size_t>(optopt) <= options.size())
                return std::string(options[static_cast<size_t>(optopt - 1)].Name) + " takes no value";
            if (optopt != 0) return "unknown option " + InQuotes(std::string("-") + static_cast<char>(optopt));
            const std::string_view written = element;
            if (written.starts_with("--") && written.size() > 2) {
                const std::string candidates = Candidates(written.substr(0, written.find('=')), options);
                if (candidates.find(',') != std::string::npos)
                    return "ambiguous option " + InQuotes(written.substr(0, written.find('='))) + " (" + candidates +
                           ")";
            }
            return "unknown option " + InQuotes(written.substr(0, written.find('=')));
        }
        if (!known) return "unknown option " + InQuotes(element);
        const size_t which = static_cast<size_t>(got - 1);
        const Option& option = options[which];
        const std::string name(option.Name);
        if (seen[which]) return name + " is given more than once";
        seen[which] = true;
        if (option.ValueForm.empty()) {
            option.Take("");
            if (option.Final) return std::nullopt;
            continue;
        }
        // A following option is not taken for this one's value: "--log --png
        // x" is a forgotten value, not a file called "--png". Written as
        // "--log=--png", it is what was meant.
        const std::string_view value = optarg;
        if (optarg == argv[optind - 1] && value.starts_with("--")) return NeedsValue(option);
        if (!option.Take(value))
            return name + ": bad value " + InQuotes(value) + ", expected " + std::string(option.ValueForm);
    }
    if (optind < argc) {
        // "--" ends the options; whatever follows is still not ours.
        return "unexpected argument " + InQuotes(argv[optind]);
    }
    for (size_t which = 0; which < options.size(); ++which)
        if (options[which].Required && !seen[which])
            return std::string(options[which].Name) + " is required (" + std::string(options[which].ValueForm) + ")";
    return std::nullopt;
}

std::optional<Machine::TimeOfDay> ParseTimeOfDay(std::string_view text) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
    const auto hours = TwoDigits(text, 0, 23);
    const auto minutes = TwoDigits(text, 3, 59);
    const auto seconds = TwoDigits(text, 6, 59);
    const auto hundredths = TwoDigits(text, 9, 99);
    if (!hours || !minutes || !seconds || !hundredths) return std::nullopt;
    return Machine::TimeOfDay{*hours, *minutes, *seconds, *hundredths};
}

std::optional<uint32_t> ParseWhole(std::string_view text, uint32_t least, uint32_t most) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    if (value < least || value > most) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<uint32_t> ParseCount(std::string_view text) { return ParseWhole(text, 1, UINT32_MAX); }

std::optional<double> ParseSeconds(std::string_view text, double most) {
    const bool plain = !text.empty() && text.find_first_not_of("0123456789.") == text.npos &&
                       text.find('.') == text.rfind('.') && text != ".";
    if (!plain) return std::nullopt;
    const double seconds = strtod(std::string(text).c_str(), nullptr);
    if (!(seconds > 0 && seconds <= most)) return std::nullopt;
    return seconds;
}

std::function<bool(std::string_view)> IntoPath(std::string& path) {
    return [&path](std::string_view value) {
        if (value.empty()) return false;
        path = value;
        return true;
    };
}

}  // namespace Capture
