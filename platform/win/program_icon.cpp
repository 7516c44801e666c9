#include "platform/win/program_icon.h"

#include "platform/win/resource_ids.h"

namespace Win {

void ShowProgramIcon(HWND window) {
    const struct {
        WPARAM Which;
        int Width, Height;  // system metrics
    } icons[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& icon : icons) {
        // Shared: Windows keeps it for the program's life.
        const HANDLE loaded = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(MORVENTIL_ICON), IMAGE_ICON,
                                         GetSystemMetrics(icon.Width), GetSystemMetrics(icon.Height),
                                         LR_DEFAULTCOLOR | LR_SHARED);
        if (loaded != nullptr) SendMessageW(window, WM_SETICON, icon.Which, reinterpret_cast<LPARAM>(loaded));
    }
}

}  // namespace Win
