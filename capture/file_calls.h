// The system calls the placement's pieces share, made as each of them needs:
// a name looked at with "nothing there" told apart from a fault, a write to
// its end, and a file's time of last change as one number.
#pragma once
#include <errno.h>
#include <stddef.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace Capture {

// 1 when something is at path (a link is something), 0 when nothing is, -1
// when it cannot be told (errno says why).
inline int Probe(const std::string& path, struct stat* status = nullptr) {
    struct stat own;
    if (lstat(path.c_str(), status != nullptr ? status : &own) == 0) return 1;
    return errno == ENOENT ? 0 : -1;
}

// All of it written, or false with errno saying why.
inline bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The time of last change, to the nanosecond.
inline long long ModifiedNs(const struct stat& status) {
    return static_cast<long long>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

}  // namespace Capture
