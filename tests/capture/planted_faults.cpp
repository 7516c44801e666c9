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
//   them has returned, as another process might at that moment.
//
// Everything else goes through.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    if (Planted(to)) {
        errno = EIO;
        return -1;
    }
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
