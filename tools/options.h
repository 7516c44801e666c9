// Command lines of the developers' tools: a table of options, each taking
// one value, and readers for the values they share (a time of day, a count,
// a file path). A tool lists its options once; adding one is adding a row.
#pragma once
#include <stdint.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace Tools {

struct Option {
    std::string_view Name;       // "--time"
    std::string_view ValueForm;  // how the value is written, for messages: "HH:MM:SS.hh"
    bool Required;
    // Reads the value into the tool's settings; false when it is malformed.
    std::function<bool(std::string_view value)> Take;
};

// Reads argv[1..argc-1] as "--name value" pairs of the table. Each option
// may be given once. Returns the one-line message (without a line end) for
// the first fault found, naming the option or argument at fault, or nothing
// when the command line is good.
std::optional<std::string> ParseOptions(int argc, const char* const* argv,
                                        std::span<const Option> options);

// "HH:MM:SS.hh", two digits each: hours 00-23, minutes and seconds 00-59,
// hundredths 00-99.
std::optional<Machine::TimeOfDay> ParseTimeOfDay(std::string_view text);

// A decimal count of at least 1 that fits 32 bits, digits only.
std::optional<uint32_t> ParseCount(std::string_view text);

// An Option's Take for a file path: any non-empty text, kept as given.
std::function<bool(std::string_view)> IntoPath(std::string& path);

}  // namespace Tools
