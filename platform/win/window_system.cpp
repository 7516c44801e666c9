// The window system beneath SDL on Windows (window_system.h): SDL's own
// calls do nearly all of it. The X server's ways of presenting are not
// there (routes.h).
#include "platform/desktop/window_system.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <d3d9.h>
#include <string.h>
#include <windows.h>

#include "platform/desktop/host.h"
#include "platform/desktop/routes.h"

namespace Host {

namespace WindowSystem {

void Watch() {}

// A window given by its handle (the screensaver's preview) goes when its
// owner destroys it; the program's own go only with the program.
bool WindowGone(SDL_Window*) {
    const Binding& binding = Bound();
    return binding.Shows == Screen::Foreign && !IsWindow(reinterpret_cast<HWND>(binding.Window));
}

// The monitor the shell started the program on: Explorer and the Start
// menu pass it in the start-up information, in the place of standard
// output (the flag 400h, which no header of mingw's names). Else the
// console window's it was started from; else the pointer's, where a click
// started it.
bool StartedAt(int* x, int* y) {
    constexpr DWORD ShellGaveMonitor = 0x400;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    GetStartupInfoW(&start);
    HMONITOR monitor = nullptr;
    if ((start.dwFlags & ShellGaveMonitor) != 0 && (start.dwFlags & STARTF_USESTDHANDLES) == 0)
        monitor = reinterpret_cast<HMONITOR>(start.hStdOutput);
    else if (const HWND console = GetConsoleWindow()) monitor = MonitorFromWindow(console, MONITOR_DEFAULTTONULL);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) {
        *x = (info.rcMonitor.left + info.rcMonitor.right) / 2;
        *y = (info.rcMonitor.top + info.rcMonitor.bottom) / 2;
        return true;
    }
    POINT pointer;
    if (!GetCursorPos(&pointer)) return false;
    *x = pointer.x;
    *y = pointer.y;
    return true;
}

// Ctrl+Pause. Windows makes it VK_CANCEL on the Break key's scan code 46h,
// which SDL names Scroll Lock (as a PC BIOS, which takes Ctrl with scan
// code 46h for Break); Wine makes it VK_NUMLOCK, the key whose scan codes
// the Pause key sends with Ctrl's.
bool IsCtrlBreak(const SDL_Keysym& key) {
    if ((key.mod & KMOD_CTRL) == 0) return false;
    return key.sym == SDLK_PAUSE || key.sym == SDLK_SCROLLLOCK || key.sym == SDLK_NUMLOCKCLEAR;
}

void FollowSize(SDL_Window*) {}

void AskForExposes(SDL_Window*) {}

// Windows's desktops have shown red, green and blue bits since Windows 8.
void ShowPalette(SDL_Window*, const SDL_Palette*) {}

namespace {

// Wine's Direct3D draws through the OpenGL of the machine beneath, and names
// a card of its own choosing (one it knows, whatever draws): what it says
// tells nothing.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Microsoft's Basic Render Driver (WARP, vendor 1414h) is this processor's
// work.
bool SoftwareAdapter(const D3DADAPTER_IDENTIFIER9& adapter) {
    return adapter.VendorId == 0x1414 || strstr(adapter.Description, "Basic Render") != nullptr;
}

// Whether the display adapter showing the monitor draws on this processor,
// as Direct3D 9 (SDL's first renderer on Windows) identifies it: asked of
// Direct3D itself, which makes no device and leaves every window alone. Not
// known (no Direct3D, no adapter of that monitor) counts as software: the
// window surface costs little anywhere.
bool MonitorDrawsInSoftware(HMONITOR monitor) {
    if (UnderWine()) return true;
    const HMODULE library = LoadLibraryW(L"d3d9.dll");
    if (library == nullptr) return true;
    using Create = IDirect3D9*(WINAPI*)(UINT);
    const auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate9")));
    IDirect3D9* direct3d = create != nullptr ? create(D3D_SDK_VERSION) : nullptr;
    bool software = true;
    if (direct3d != nullptr) {
        for (UINT ordinal = 0; ordinal < direct3d->GetAdapterCount(); ++ordinal) {
            D3DADAPTER_IDENTIFIER9 adapter{};
            if (direct3d->GetAdapterMonitor(ordinal) == monitor &&
                SUCCEEDED(direct3d->GetAdapterIdentifier(ordinal, 0, &adapter))) {
                software = SoftwareAdapter(adapter);
                break;
            }
        }
        direct3d->Release();
    }
    FreeLibrary(library);
    return software;
}

}  // namespace

// SDL's renderer where the adapter showing the window is a graphics card,
// else the window surface. Decided before any renderer is made: under Wine
// a window that once had a Direct3D device keeps sending its frames to X
// the costly way after the device is gone.
Presenter::Route Cheapest(SDL_Window* window, int, int) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return Presenter::Route::Surface;
    // The answer of the monitor asked last, kept: the route is asked again
    // at every change of size.
    static HMONITOR asked = nullptr;
    static bool software = true;
    const HMONITOR monitor = MonitorFromWindow(info.info.win.window, MONITOR_DEFAULTTONEAREST);
    if (monitor != asked) {
        software = MonitorDrawsInSoftware(monitor);
        asked = monitor;
    }
    return software ? Presenter::Route::Surface : Presenter::Route::Renderer;
}

// The renderer's own adapter, for a renderer made when the route was not
// chosen by name.
bool DrawsInSoftware(SDL_Renderer* renderer) {
    IDirect3DDevice9* device = SDL_RenderGetD3D9Device(renderer);
    if (device == nullptr) return false;
    bool software = true;  // not known: the window surface costs little
    IDirect3D9* direct3d = nullptr;
    D3DDEVICE_CREATION_PARAMETERS created{};
    D3DADAPTER_IDENTIFIER9 adapter{};
    if (!UnderWine() && SUCCEEDED(device->GetDirect3D(&direct3d)) &&
        SUCCEEDED(device->GetCreationParameters(&created)) &&
        SUCCEEDED(direct3d->GetAdapterIdentifier(created.AdapterOrdinal, 0, &adapter)))
        software = SoftwareAdapter(adapter);
    if (direct3d != nullptr) direct3d->Release();
    device->Release();
    return software;
}

// Under Wine on Xvfb a part of the window cost its X server a third more
// than the whole window (measure/measure.sh --wine, 1920x1080).
bool SurfaceWhole() { return UnderWine(); }

void WaitOn(SDL_Window*) {}

void WaitForDisplay(uint64_t ns) {
    // SDL waits on the window's messages in whole milliseconds, rounded up
    // so that it never wakes before it is due.
    SDL_WaitEventTimeout(nullptr, static_cast<int>((ns + 999999) / 1000000));
}

}  // namespace WindowSystem

namespace Routes {

std::unique_ptr<Way> Server(SDL_Window*) { return nullptr; }
std::unique_ptr<Way> Picture(SDL_Window*) { return nullptr; }

}  // namespace Routes

}  // namespace Host
