#include "platform/libretro/input.h"

#include <mutex>

#include "platform/libretro/api/libretro.h"
#include "platform/libretro/frontend.h"

namespace Libretro::Input {

namespace {

constexpr unsigned Keys = RETROK_LAST;
constexpr unsigned Ports = 4;
constexpr unsigned Buttons = 16;  // RETRO_DEVICE_ID_JOYPAD_B .. R3

// The keyboard's events as the callback took them, until the next frame.
std::mutex Taking;
Press Queued[Most];
int QueuedCount = 0;

bool KeyDown[Keys] = {};      // held now, by the callback's events
bool KeyHeldBack[Keys] = {};  // held when HoldBack was called, not let go since
bool ButtonDown[Ports][Buttons] = {};
bool ButtonHeldBack[Ports][Buttons] = {};
// The buttons are held back as they are found at the next poll: HoldBack
// came before the first poll of the buttons' state (the core just loaded,
// its view chosen in the option, the button that started it still held).
bool HoldBackAtPoll = false;

}  // namespace

void OnKey(bool down, unsigned keycode, uint32_t character, uint16_t modifiers) {
    const std::lock_guard<std::mutex> taking(Taking);
    if (keycode >= Keys) keycode = RETROK_UNKNOWN;
    if (keycode != RETROK_UNKNOWN) {
        const bool repeat = down && KeyDown[keycode];
        KeyDown[keycode] = down;
        if (!down) KeyHeldBack[keycode] = false;
        if (!down || repeat || KeyHeldBack[keycode]) return;
    } else if (!down || character == 0) {
        return;  // a character alone, without a key, is typed text: a keystroke all the same
    }
    if (QueuedCount < Most) Queued[QueuedCount++] = {true, keycode, character, modifiers};
}

int Gather(Press presses[Most]) {
    int count = 0;
    {
        const std::lock_guard<std::mutex> taking(Taking);
        for (int i = 0; i < QueuedCount; ++i) presses[count++] = Queued[i];
        QueuedCount = 0;
    }
    if (Frontend::PollInput != nullptr) Frontend::PollInput();
    if (Frontend::InputState == nullptr) return count;
    for (unsigned port = 0; port < Ports; ++port) {
        for (unsigned button = 0; button < Buttons; ++button) {
            const bool down = Frontend::InputState(port, RETRO_DEVICE_JOYPAD, 0, button) != 0;
            if (HoldBackAtPoll) ButtonHeldBack[port][button] = down;
            const bool pressed = down && !ButtonDown[port][button] && !ButtonHeldBack[port][button];
            if (!down) ButtonHeldBack[port][button] = false;
            ButtonDown[port][button] = down;
            if (pressed && count < Most) presses[count++] = {false, button, 0, 0};
        }
    }
    HoldBackAtPoll = false;
    return count;
}

void HoldBack() {
    const std::lock_guard<std::mutex> taking(Taking);
    for (unsigned k = 0; k < Keys; ++k) KeyHeldBack[k] = KeyDown[k];
    for (unsigned port = 0; port < Ports; ++port)
        for (unsigned button = 0; button < Buttons; ++button) ButtonHeldBack[port][button] = ButtonDown[port][button];
    HoldBackAtPoll = true;
    QueuedCount = 0;
}

void Reset() {
    const std::lock_guard<std::mutex> taking(Taking);
    for (unsigned k = 0; k < Keys; ++k) KeyDown[k] = KeyHeldBack[k] = false;
    for (unsigned port = 0; port < Ports; ++port)
        for (unsigned button = 0; button < Buttons; ++button)
            ButtonDown[port][button] = ButtonHeldBack[port][button] = false;
    QueuedCount = 0;
}

bool IsCtrlBreak(const Press& key) {
    return key.IsKey && (key.Code == RETROK_BREAK || (key.Code == RETROK_PAUSE && (key.Modifiers & RETROKMOD_CTRL)));
}

namespace {

// The scan code (set 1) of a key of the PC's keyboard, 0 for one it has not.
uint8_t ScanCode(unsigned code) {
    static constexpr uint8_t Letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (code >= RETROK_a && code <= RETROK_z) return Letters[code - RETROK_a];
    if (code >= RETROK_1 && code <= RETROK_9) return static_cast<uint8_t>(0x02 + (code - RETROK_1));
    if (code >= RETROK_F1 && code <= RETROK_F10) return static_cast<uint8_t>(0x3B + (code - RETROK_F1));
    switch (code) {
        case RETROK_0: return 0x0B;
        case RETROK_ESCAPE: return 0x01;
        case RETROK_BACKSPACE: return 0x0E;
        case RETROK_TAB: return 0x0F;
        case RETROK_RETURN:
        case RETROK_KP_ENTER: return 0x1C;
        case RETROK_SPACE: return 0x39;
        case RETROK_MINUS: return 0x0C;
        case RETROK_EQUALS: return 0x0D;
        case RETROK_LEFTBRACKET: return 0x1A;
        case RETROK_RIGHTBRACKET: return 0x1B;
        case RETROK_SEMICOLON: return 0x27;
        case RETROK_QUOTE: return 0x28;
        case RETROK_BACKQUOTE: return 0x29;
        case RETROK_BACKSLASH: return 0x2B;
        case RETROK_COMMA: return 0x33;
        case RETROK_PERIOD: return 0x34;
        case RETROK_SLASH: return 0x35;
        case RETROK_F11: return 0x57;
        case RETROK_F12: return 0x58;
        case RETROK_HOME: return 0x47;
        case RETROK_UP: return 0x48;
        case RETROK_PAGEUP: return 0x49;
        case RETROK_LEFT: return 0x4B;
        case RETROK_RIGHT: return 0x4D;
        case RETROK_END: return 0x4F;
        case RETROK_DOWN: return 0x50;
        case RETROK_PAGEDOWN: return 0x51;
        case RETROK_INSERT: return 0x52;
        case RETROK_DELETE: return 0x53;
        default: return 0;
    }
}

}  // namespace

bool Keystroke(const Press& key, uint16_t& word) {
    if (!key.IsKey) return false;
    switch (key.Code) {
        case RETROK_NUMLOCK:
        case RETROK_CAPSLOCK:
        case RETROK_SCROLLOCK:
        case RETROK_RSHIFT:
        case RETROK_LSHIFT:
        case RETROK_RCTRL:
        case RETROK_LCTRL:
        case RETROK_RALT:
        case RETROK_LALT:
        case RETROK_RMETA:
        case RETROK_LMETA:
        case RETROK_LSUPER:
        case RETROK_RSUPER:
        case RETROK_MODE:
        case RETROK_COMPOSE:
        case RETROK_PAUSE:
        case RETROK_PRINT:
        case RETROK_SYSREQ:
        case RETROK_BREAK: return false;
        default: break;
    }
    uint8_t character = key.Character > 0 && key.Character < 128 ? static_cast<uint8_t>(key.Character) : 0;
    if (character == 0 && key.Code > 0 && key.Code < 128) character = static_cast<uint8_t>(key.Code);
    if (key.Code == RETROK_KP_ENTER) character = '\r';
    word = static_cast<uint16_t>(ScanCode(key.Code) << 8 | character);
    return true;
}

}  // namespace Libretro::Input
