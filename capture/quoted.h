// Names as the tools' messages show them, so that a message stays one line
// whatever the name holds.
#pragma once
#include <string>
#include <string_view>

namespace Capture {

// As it is when every character is printable, otherwise in the shell's
// $'...' quoting (\n, \t, \xHH and so on), which can be pasted back.
std::string Quoted(std::string_view name);
// In quotes either way: 'name', or $'...'.
std::string InQuotes(std::string_view name);

}  // namespace Capture
