// Faults planted in a child process, loaded with LD_PRELOAD:
//
// - every rename onto a file whose name (the last part of the path) is the
//   one FAIL_RENAME_ONTO gives (or, for "name*", begins with it) fails with
//   EIO, as a disk that fails at the last moment would; FAIL_RENAME_AFTER=N
//   lets the first N of those through;
// - the calls that change names or flush them (link, linkat, rename,
//   renameat, unlink, unlinkat, rmdir, fsync) are counted: CALLS_LOG names a
//   file each is added to as a line "call path", and SIGNAL_AFTER_CALL=N
//   sends the process the signal SIGNAL (a number) right after the Nth of
//   them has returned, as another process might at that moment. With
//   COUNT_CREATIONS set, each folder made (mkdir) and each hidden file of
//   the tool's made (an open that creates a name beginning ".morventil-") is
//   counted too, as "mkdir path" and "create path";
// - NO_TMPFILE set: open with O_TMPFILE fails with EOPNOTSUPP, as on a file
//   system that cannot make files without a name (FAT, exFAT, NFS);
// - FAIL_FCHMOD=N: fchmod fails with errno N (38, ENOSYS, as fusefat's);
// - HOLD_RENAME_ONTO=name and HOLD_FIFO=path: the first rename onto a file
//   of that name waits, before it is made, until the FIFO at path has had a
//   writer and been closed by it (so a test knows it is there, and says
//   when it goes on).
//
// Everything else goes through.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <type_traits>

namespace {

bool Planted(const char* path) {
    const char* name = getenv("FAIL_RENAME_ONTO");
    if (name == nullptr || path == nullptr) return false;
    const char* slash = strrchr(path, '/');
    const char* last = slash != nullptr ? slash + 1 : path;
    const size_t length = strlen(name);
    const bool matches = length > 0 && name[length - 1] == '*' ? strncmp(last, name, length - 1) == 0
                                                               : strcmp(last, name) == 0;
    static int passed = 0;
    const char* after = getenv("FAIL_RENAME_AFTER");
    return matches && passed++ >= (after != nullptr ? atoi(after) : 0);
}

template <typename Function>
Function Next(const char* symbol) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

// One call done: noted, and the signal sent if it is the one.
int Counted(const char* call, const char* path, int result) {
    const int saved = errno;
    static int calls = 0;
    ++calls;
    if (const char* log = getenv("CALLS_LOG")) {
        const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const size_t length = strlen(call);
            const size_t pathLength = path != nullptr ? strlen(path) : 0;
            char line[4096];
            if (length + pathLength + 2 < sizeof line) {
                memcpy(line, call, length);
                line[length] = ' ';
                if (pathLength > 0) memcpy(line + length + 1, path, pathLength);
                line[length + 1 + pathLength] = '\n';
                (void)!write(fd, line, length + pathLength + 2);
            }
            close(fd);
        }
    }
    const char* at = getenv("SIGNAL_AFTER_CALL");
    const char* signal = getenv("SIGNAL");
    if (at != nullptr && signal != nullptr && atoi(at) == calls) kill(getpid(), atoi(signal));
    errno = saved;
    return result;
}

// The first rename onto the name HOLD_RENAME_ONTO gives waits for the test.
void HoldIfAsked(const char* path) {
    const char* name = getenv("HOLD_RENAME_ONTO");
    const char* fifo = getenv("HOLD_FIFO");
    static bool held = false;
    if (name == nullptr || fifo == nullptr || path == nullptr || held) return;
    const char* slash = strrchr(path, '/');
    if (strcmp(slash != nullptr ? slash + 1 : path, name) != 0) return;
    held = true;
    const int saved = errno;
    const int fd = open(fifo, O_RDONLY | O_CLOEXEC);  // until the test opens it to write
    char byte;
    if (fd >= 0) {
        while (read(fd, &byte, 1) > 0) {
        }
        close(fd);
    }
    errno = saved;
}

// Whether an open of path with flags is one COUNT_CREATIONS counts.
bool CountedCreation(const char* path, int flags) {
    if (getenv("COUNT_CREATIONS") == nullptr || path == nullptr || (flags & O_CREAT) == 0) return false;
    const char* slash = strrchr(path, '/');
    return strncmp(slash != nullptr ? slash + 1 : path, ".morventil-", 11) == 0;
}

// An open through next (the library's open, open64 or openat).
template <typename Open>
int Opened(Open next, int folder, const char* path, int flags, mode_t mode) {
    if (getenv("NO_TMPFILE") != nullptr && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    int fd;
    if constexpr (std::is_same_v<Open, int (*)(int, const char*, int, ...)>) fd = next(folder, path, flags, mode);
    else fd = next(path, flags, mode);
    return CountedCreation(path, flags) && fd >= 0 ? Counted("create", path, fd) : fd;
}

using OpenAt = int (*)(int, const char*, int, ...);
using OpenPath = int (*)(const char*, int, ...);

mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<OpenPath>("open");
    return Opened(next, AT_FDCWD, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<OpenPath>("open64");
    return Opened(next, AT_FDCWD, path, flags, mode);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<OpenAt>("openat");
    return Opened(next, folder, path, flags, mode);
}

extern "C" int mkdir(const char* path, mode_t mode) {
    static const auto next = Next<int (*)(const char*, mode_t)>("mkdir");
    const int result = next(path, mode);
    return getenv("COUNT_CREATIONS") != nullptr && result == 0 ? Counted("mkdir", path, result) : result;
}

extern "C" int fchmod(int fd, mode_t mode) {
    if (const char* fault = getenv("FAIL_FCHMOD")) {
        errno = atoi(fault);
        return -1;
    }
    static const auto next = Next<int (*)(int, mode_t)>("fchmod");
    return next(fd, mode);
}

extern "C" int rename(const char* from, const char* to) {
    if (Planted(to)) {
        errno = EIO;
        return -1;
    }
    HoldIfAsked(to);
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return Counted("rename", to, next(from, to));
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (Planted(to)) {
        errno = EIO;
        return -1;
    }
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return Counted("renameat", to, next(fromFolder, from, toFolder, to));
}

extern "C" int link(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    return Counted("link", to, next(from, to));
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return Counted("linkat", to, next(fromFolder, from, toFolder, to, flags));
}

extern "C" int unlink(const char* path) {
    static const auto next = Next<int (*)(const char*)>("unlink");
    return Counted("unlink", path, next(path));
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
    static const auto next = Next<int (*)(int, const char*, int)>("unlinkat");
    return Counted("unlinkat", path, next(folder, path, flags));
}

extern "C" int rmdir(const char* path) {
    static const auto next = Next<int (*)(const char*)>("rmdir");
    return Counted("rmdir", path, next(path));
}

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    return Counted("fsync", nullptr, next(fd));
}
