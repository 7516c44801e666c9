// The screensaver's settings dialog (/c): the gentle view's checkbox, OK and
// Cancel. It shows the stored setting (saver_settings.h) and stores what OK
// leaves ticked; Cancel, Esc and the close button change nothing.
#pragma once
#include <windows.h>

namespace Win {

// Shows the dialog, owned by the window given (or none), until it is closed.
// 0 when it was closed with nothing to report; else a status and a line in
// failure (at most size bytes) that says what failed.
int ShowSettings(HWND owner, char* failure, size_t size);

}  // namespace Win
