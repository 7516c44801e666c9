// The standard handles on Windows (descriptors.h): a program of the GUI
// subsystem started from a console takes that console's for those it was
// not given. And where libraries are loaded from.
#include "platform/desktop/descriptors.h"

#include <windows.h>

#include "platform/win/console.h"

namespace Host {

void OpenStandardDescriptors() {
    // First of all, before anything loads a library by name (SDL, the
    // route's Direct3D): libraries come from System32 alone, never from the
    // program's folder or the current one, where a download may have put
    // one of the same name beside it.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    Win::Console::Attach();
}

bool StartedFromShell() { return Win::Console::StartedWithout(); }

}  // namespace Host
