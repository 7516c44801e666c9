// The display check on Windows (probe.h). Windows nearly always has a
// display; none can be used where the program runs on a desktop no person
// sees (a service's) or where no window can be made.
#include "platform/desktop/probe.h"

#include "platform/desktop/host.h"

#include <SDL.h>
#include <windows.h>

#include <initializer_list>

namespace Host {

namespace {

// Whether the process's window station is one a person sees: a service's is
// not.
bool SeenWindowStation() {
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    if (station == nullptr || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return true;  // not known: the window will tell
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// SDL's drivers that draw nowhere a person can see: with them there is no display.
bool Unseen(const char* driver) {
    for (const char* name : {"offscreen", "dummy"})
        if (driver == nullptr || SDL_strcasecmp(driver, name) == 0) return true;
    return false;
}

}  // namespace

DisplayFound StartVideo() {
    DisplayFound found;
    if (!SeenWindowStation()) return found;
    // A window given by its handle (the screensaver's preview) must be there.
    const Binding& binding = Bound();
    if (binding.Shows == Screen::Foreign && !IsWindow(reinterpret_cast<HWND>(binding.Window))) return found;
    // The run's own handlers stay in charge of the console's Ctrl-C.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window in the display's own pixels: with display scaling above
    // 100 % Windows would otherwise enlarge a program that does not say it
    // knows of it, and blur the picture the scaler made crisp.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (SDL_Init(0) != 0) return found;
    // SDL_VIDEODRIVER, where set, names the drivers; else SDL's windows one.
    if (SDL_VideoInit(nullptr) == 0 && !Unseen(SDL_GetCurrentVideoDriver())) {
        // Windows reports a monitor even where no window can be shown (Wine
        // without an X display): a window, hidden, is made to see.
        SDL_Window* trial = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
        if (trial != nullptr) {
            SDL_DestroyWindow(trial);
            found.Present = true;
            found.WindowManager = true;  // Windows grants full screen itself
            return found;
        }
    }
    SDL_Quit();
    return DisplayFound();
}

}  // namespace Host
