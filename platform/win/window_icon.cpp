// The program's icon on its window on Windows (window_icon.h): the icon group
// compiled into the program (icon_id.h), loaded at the sizes Windows shows a
// window's big icon (Alt+Tab) and small one (the title bar, the taskbar).
// A program without the group (a test's) keeps the window's own.
#include "platform/desktop/window_icon.h"

#include <SDL_syswm.h>
#include <windows.h>

#include "platform/win/icon_id.h"

namespace Host {

void ShowWindowIcon(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
    const struct {
        WPARAM Which;
        int Width, Height;  // system metrics
    } icons[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& icon : icons) {
        // Shared: Windows keeps it for the program's life.
        const HANDLE loaded = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(MORVENTIL_ICON), IMAGE_ICON,
                                         GetSystemMetrics(icon.Width), GetSystemMetrics(icon.Height),
                                         LR_DEFAULTCOLOR | LR_SHARED);
        if (loaded != nullptr)
            SendMessageW(info.info.win.window, WM_SETICON, icon.Which, reinterpret_cast<LPARAM>(loaded));
    }
}

}  // namespace Host
