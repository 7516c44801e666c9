// The screensaver's one setting, kept per user in the registry as a DWORD,
// HKEY_CURRENT_USER\Software\Morventil\GentleView: 1 the gentle view, 0 the
// full effect. A saver starts unasked, so anything but a stored 0 (no key, no
// value, a value of another type) is the gentle view.
#pragma once
#include <windows.h>

namespace Win::SaverSettings {

// Whether the saver shows the gentle view.
bool Gentle();

// Stores the choice; ERROR_SUCCESS, or the registry's error.
LSTATUS SaveGentle(bool gentle);

}  // namespace Win::SaverSettings
