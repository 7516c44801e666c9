// A fault planted in a child process: loaded with LD_PRELOAD, it makes every
// rename onto a file whose name (the last part of the path) is the one
// FAIL_RENAME_ONTO gives (or, for "name*", begins with it) fail with EIO, as
// a disk that fails at the last moment would; FAIL_RENAME_AFTER=N lets the
// first N of those through. Every other rename goes through.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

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

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    if (Planted(to)) {
        errno = EIO;
        return -1;
    }
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (Planted(to)) {
        errno = EIO;
        return -1;
    }
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromFolder, from, toFolder, to);
}
