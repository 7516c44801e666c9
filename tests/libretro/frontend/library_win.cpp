#include <windows.h>

#include "tests/libretro/frontend/library.h"

namespace Frontend {

void* OpenLibrary(const char* path, const char** error) {
    HMODULE library = LoadLibraryA(path);
    if (library == nullptr) *error = "LoadLibrary could not load it";
    return reinterpret_cast<void*>(library);
}

void* Symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace Frontend
