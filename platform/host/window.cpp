#include "platform/host/window.h"

#include <SDL.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "platform/host/host.h"
#include "platform/runtime.h"

namespace Host::Window {

namespace {

enum class Probe { NotAsked, Present, Absent };
Probe Display = Probe::NotAsked;

SDL_Window* TheWindow = nullptr;
SDL_Renderer* TheRenderer = nullptr;
SDL_Texture* TheTexture = nullptr;
uint64_t NextRefreshNs = 0;
uint64_t NextServiceNs = 0;
// The window's events are taken at most once a millisecond: often enough for
// a key to be seen at once, rarely enough to cost nothing.
constexpr uint64_t ServiceIntervalNs = 1000000;
uint64_t RefreshIntervalNs = 1000000000ull / 60;
uint32_t Pixels[Vga::Width * Vga::Height];

uint64_t NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

// Keys a PC keyboard never puts in its buffer: the shift, control, alt and
// lock keys alone, and the keys the BIOS handles itself.
bool IsKeystroke(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
        case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE:
        case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
        case SDLK_PAUSE: case SDLK_PRINTSCREEN: case SDLK_SYSREQ:
            return false;
        default:
            return true;
    }
}

// The 4:3 picture, as large as the window allows, centred.
SDL_Rect PictureRect(int width, int height) {
    SDL_Rect r;
    if (width * 3 > height * 4) {
        r.h = height;
        r.w = height * 4 / 3;
    } else {
        r.w = width;
        r.h = width * 3 / 4;
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

void Show(const Vga& vga) {
    vga.RenderScreen(Pixels);
    SDL_UpdateTexture(TheTexture, nullptr, Pixels, Vga::Width * 4);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(TheRenderer, &width, &height);
    const SDL_Rect picture = PictureRect(width, height);
    SDL_SetRenderDrawColor(TheRenderer, 0, 0, 0, 255);
    SDL_RenderClear(TheRenderer);
    SDL_RenderCopy(TheRenderer, TheTexture, nullptr, &picture);
    SDL_RenderPresent(TheRenderer);
}

}  // namespace

bool DisplayPresent() {
    if (Display == Probe::NotAsked) {
        Display = Probe::Absent;
        // The run's own handlers stay in charge of SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Only the drivers of a real display are tried, never SDL's offscreen
        // or dummy ones. Wayland is tried only where a session has its runtime
        // directory, which its client library otherwise complains about.
        if (SDL_Init(0) == 0) {
            const char* const drivers[] = {"x11", "wayland", "KMSDRM"};
            for (const char* driver : drivers) {
                if (strcmp(driver, "wayland") == 0 && getenv("XDG_RUNTIME_DIR") == nullptr) continue;
                if (SDL_VideoInit(driver) == 0) {
                    Display = Probe::Present;
                    break;
                }
            }
            if (Display == Probe::Absent) SDL_Quit();
        }
    }
    return Display == Probe::Present;
}

void Open() {
    if (TheWindow != nullptr || !DisplayPresent()) return;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    TheWindow = SDL_CreateWindow("Morventil", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280,
                                 960, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (TheWindow == nullptr) return;
    TheRenderer = SDL_CreateRenderer(TheWindow, -1, 0);
    TheTexture = SDL_CreateTexture(TheRenderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, Vga::Width, Vga::Height);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(TheWindow), &mode) == 0 &&
        mode.refresh_rate > 0)
        RefreshIntervalNs = 1000000000ull / static_cast<uint64_t>(mode.refresh_rate);
    NextRefreshNs = 0;
}

void Close() {
    if (TheWindow == nullptr) return;
    SDL_DestroyTexture(TheTexture);
    SDL_DestroyRenderer(TheRenderer);
    SDL_DestroyWindow(TheWindow);
    TheTexture = nullptr;
    TheRenderer = nullptr;
    TheWindow = nullptr;
    SDL_PumpEvents();
}

bool IsOpen() { return TheWindow != nullptr; }

void Service(const Vga& vga) {
    if (TheWindow == nullptr) return;
    const uint64_t now = NowNs();
    if (now < NextServiceNs) return;
    NextServiceNs = now + ServiceIntervalNs;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) HaltProgram(255);
        if (event.type != SDL_KEYDOWN) continue;
        const SDL_Keysym& key = event.key.keysym;
        if (key.sym == SDLK_PAUSE && (key.mod & KMOD_CTRL)) {
            // Ctrl+Break: the BIOS empties the buffer and calls the break handler.
            ClearKeystrokes();
            BreakPending = true;
            continue;
        }
        if (!IsKeystroke(key)) continue;
        const uint16_t ascii = (key.sym > 0 && key.sym < 128) ? static_cast<uint16_t>(key.sym) : 0;
        PushKeystroke(static_cast<uint16_t>((key.scancode & 0xFF) << 8 | ascii));
    }
    if (now >= NextRefreshNs) {
        Show(vga);
        NextRefreshNs = now + RefreshIntervalNs;
    }
}

}  // namespace Host::Window
