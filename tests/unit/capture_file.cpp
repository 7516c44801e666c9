// A file the tests hand to the program as its console or standard output
// and read back (support.h).
#include "tests/unit/support.h"

#include <stdlib.h>
#include <unistd.h>

namespace Rig {

CaptureFile::CaptureFile() {
    char path[] = "/tmp/morventil-test-XXXXXX";
    fd_ = mkstemp(path);
    unlink(path);
}

CaptureFile::~CaptureFile() { close(fd_); }

std::string CaptureFile::Contents() const {
    std::string text;
    char chunk[512];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd_, chunk, sizeof chunk, at)) > 0; at += n) text.append(chunk, n);
    return text;
}

}  // namespace Rig
