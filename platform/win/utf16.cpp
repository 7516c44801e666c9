#include "platform/win/utf16.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace Win {

std::wstring Utf16(const char* utf8, size_t length) {
    std::wstring wide;
    if (length == 0) return wide;
    const int size = static_cast<int>(length);
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8, size, nullptr, 0);
    if (count <= 0) return wide;
    wide.resize(static_cast<size_t>(count));
    MultiByteToWideChar(CP_UTF8, 0, utf8, size, wide.data(), count);
    return wide;
}

std::string Utf8(const wchar_t* utf16) {
    std::string narrow;
    const int count = WideCharToMultiByte(CP_UTF8, 0, utf16, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 1) return narrow;
    narrow.resize(static_cast<size_t>(count));
    WideCharToMultiByte(CP_UTF8, 0, utf16, -1, narrow.data(), count, nullptr, nullptr);
    narrow.pop_back();  // the terminating null
    return narrow;
}

std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace Win
