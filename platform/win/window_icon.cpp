// The program's icon on its window on Windows (window_icon.h): the icon group
// compiled into the program (program_icon.h).
#include "platform/desktop/window_icon.h"

#include <SDL_syswm.h>

#include "platform/win/program_icon.h"

namespace Host {

void ShowWindowIcon(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WINDOWS)
        Win::ShowProgramIcon(info.info.win.window);
}

}  // namespace Host
