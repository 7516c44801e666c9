#include "platform/win/saver_settings.h"

namespace Win::SaverSettings {

namespace {

const wchar_t Key[] = L"Software\\Morventil";
const wchar_t GentleValue[] = L"GentleView";

}  // namespace

bool Gentle() {
    DWORD value = 1, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, Key, GentleValue, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return true;
    return value != 0;
}

LSTATUS SaveGentle(bool gentle) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    const DWORD value = gentle ? 1 : 0;
    status = RegSetValueExW(key, GentleValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return status;
}

}  // namespace Win::SaverSettings
