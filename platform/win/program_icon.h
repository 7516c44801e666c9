// The program's icon group (resource_ids.h) on a window of its own: the
// picture window, the settings dialog, the help.
#pragma once
#include <windows.h>

namespace Win {

// Gives the window the icon at the sizes Windows shows a window's big icon
// (Alt+Tab) and small one (the title bar, the taskbar); a program without
// the group (a test's) leaves the window's own.
void ShowProgramIcon(HWND window);

}  // namespace Win
