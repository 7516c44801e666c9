// The names the capture tool gives its own files and folders beside the
// user's. Each carries the run's token, 12 letters and digits drawn at random
// when the process first asks, so that whoever finds one can tell it from
// anything else and knows which run made it (hidden_names.cpp lists them).
#pragma once
#include <stddef.h>

#include <string>
#include <string_view>

namespace Capture {

// This process's token.
const std::string& RunToken();

// folder + "/.morventil-" + kind + "-" + RunToken() + "-" + n.
std::string HiddenName(const std::string& folder, const char* kind, size_t n);
// The token of name (the last part of a path) when it is a hidden name of
// that kind ("output", "replaced"), or "".
std::string TokenOf(std::string_view name, const char* kind);

// folder + "/.morventil-frames-" + RunToken().
std::string StagingFolderIn(const std::string& folder);
// The token of name when it is a frames' folder's, or "".
std::string StagingTokenOf(std::string_view name);

// Whether s is a token the tool could have drawn: letters and digits, 6 to 32.
bool IsToken(std::string_view s);

}  // namespace Capture
