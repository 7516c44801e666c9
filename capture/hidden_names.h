// The names the capture tool gives its own files and folders beside the
// user's while a run writes its outputs and puts them in place. Each carries
// the run's token (12 letters and digits drawn at random when the process
// first asks), so that whoever finds one can tell it from anything else and
// knows which run made it; that run's record of its placement, while there
// is one, is placement-TOKEN (capture/placement.h):
//
//   .morventil-output-TOKEN-N    an output written under this name, where its
//                                file system cannot make a file with none
//                                (O_TMPFILE), or the name a nameless one gets
//                                to be put in place
//   .morventil-replaced-TOKEN-N  what a destination held, kept until the
//                                run's whole set of outputs is in place
//   .morventil-frames-TOKEN      the folder the run writes its frames in
//
// A run holds a lock (flock) on each of its outputs' files and on its frames'
// folder while it lives, so that a run that finds one that no process holds
// and that no record names knows it was left by a run that was killed.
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

// The files named .morventil-output-TOKEN-N in folder that were left by a
// run that was killed (one that no process holds and no record names),
// removed. Any other name is left as it is.
void RemoveLeftOutputs(const std::string& folder);

}  // namespace Capture
