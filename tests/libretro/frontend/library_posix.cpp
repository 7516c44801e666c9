#include <dlfcn.h>

#include "tests/libretro/frontend/library.h"

namespace Frontend {

void* OpenLibrary(const char* path, const char** error) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) *error = dlerror();
    return library;
}

void* Symbol(void* library, const char* name) { return dlsym(library, name); }

}  // namespace Frontend
