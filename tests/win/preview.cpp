// morventil-preview: stands in for the screensaver settings' preview: a
// window of 320 x 240 titled "Preview", whose handle it prints (decimal, as
// Windows passes it to a saver's /p), destroyed after the seconds given.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

namespace {

LRESULT CALLBACK OnMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_TIMER: DestroyWindow(window); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, w, l);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const UINT seconds = argc > 1 ? static_cast<UINT>(atoi(argv[1])) : 10;
    WNDCLASSW kind{};
    kind.lpfnWndProc = OnMessage;
    kind.hInstance = GetModuleHandleW(nullptr);
    kind.lpszClassName = L"Preview";
    kind.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&kind);
    HWND window = CreateWindowW(L"Preview", L"Preview", WS_POPUP | WS_VISIBLE, 100, 100, 320, 240, nullptr, nullptr,
                                kind.hInstance, nullptr);
    if (window == nullptr) return 1;
    printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    fflush(stdout);
    SetTimer(window, 1, seconds * 1000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
