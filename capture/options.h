// Command lines of the developers' tools: a table of options, and readers
// for the values they share (a time of day, a count, seconds, a file path).
// A tool lists its options once; adding one is adding a row. The command
// line is read by glibc's getopt_long, so "--name value", "--name=value" and
// unambiguous abbreviations ("--sec 3") all work, as in GNU programs.
#pragma once
#include <stdint.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "program/library/machine.h"

namespace Capture {

struct Option {
    std::string_view Name;       // "--time"
    std::string_view ValueForm;  // how the value is written, for messages: "HH:MM:SS.hh"; empty: takes none
    bool Required;
    // Reads the value (empty for an option that takes none) into the tool's
    // settings; false when it is malformed.
    std::function<bool(std::string_view value)> Take;
    // --help and --version: once one is met, the rest of the command line is
    // not looked at and nothing is required.
    bool Final = false;
};

// Reads argv[1..argc-1] against the table. Each option may be given once.
// Returns the one-line message (without a line end) for the first fault
// found, naming the option or argument at fault, or nothing when the command
// line is good.
std::optional<std::string> ParseOptions(int argc, char* const* argv, std::span<const Option> options);

// "HH:MM:SS.hh", two digits each: hours 00-23, minutes and seconds 00-59,
// hundredths 00-99.
std::optional<Machine::TimeOfDay> ParseTimeOfDay(std::string_view text);

// A decimal whole number from least to most, digits only; leading zeros are
// allowed, as in every number the tools read ("007" is 7, "00" is 0).
std::optional<uint32_t> ParseWhole(std::string_view text, uint32_t least, uint32_t most);
// A decimal count of at least 1 that fits 32 bits: ParseWhole(text, 1, UINT32_MAX).
std::optional<uint32_t> ParseCount(std::string_view text);

// Seconds above 0 and no more than most: digits with at most one point, no sign,
// no exponent, no spaces.
std::optional<double> ParseSeconds(std::string_view text, double most);

// An Option's Take for a file path: any non-empty text, kept as given.
std::function<bool(std::string_view)> IntoPath(std::string& path);

}  // namespace Capture
