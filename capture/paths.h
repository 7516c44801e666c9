// Paths as text, the same for every piece that names files beside the user's.
#pragma once
#include <string>

namespace Capture {

// The folder path names a file in: "." for a bare name.
inline std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace Capture
