// The standard handles on Windows (descriptors.h): a program of the GUI
// subsystem started from a console takes that console's for those it was
// not given.
#include "platform/desktop/descriptors.h"

#include "platform/win/console.h"

namespace Host {

void OpenStandardDescriptors() { Win::Console::Attach(); }

bool StartedFromShell() { return Win::Console::StartedWithout(); }

}  // namespace Host
