// The core as a shared library: opened, and its entry points found by name.
#pragma once

namespace Frontend {

// The library at path, or null with the reason in error.
void* OpenLibrary(const char* path, const char** error);
void* Symbol(void* library, const char* name);

}  // namespace Frontend
