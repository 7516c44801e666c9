// What the player pressed since the frame before: keys of the keyboard (the
// frontend's keyboard callback) and buttons of the RetroPads (polled once a
// frame). A key or button counts once, when it goes down; a key the
// frontend repeats while it is held does not count again.
#pragma once
#include <stdint.h>

namespace Libretro::Input {

// The keyboard callback, given to the frontend (RETRO_ENVIRONMENT_SET_
// KEYBOARD_CALLBACK); it may be called from any thread.
void OnKey(bool down, unsigned keycode, uint32_t character, uint16_t modifiers);

struct Press {
    bool IsKey;          // a key of the keyboard; otherwise a RetroPad button
    unsigned Code;       // the key's RETROK_ code, or the button's RETRO_DEVICE_ID_JOYPAD_ id
    uint32_t Character;  // the key's character (UTF-32), 0 for none
    uint16_t Modifiers;  // RETROKMOD_ flags held with the key
};

// Polls the frontend and gathers this frame's presses: at most Most of
// them, in the order they came; returns how many.
constexpr int Most = 32;
int Gather(Press presses[Most]);

// What is held down now counts no more until it has been let go: the key
// or button that chose a view is not a keystroke of the run it starts.
void HoldBack();

// Forgets every key and button, as when the core is loaded.
void Reset();

// The PC's view of a key: false for the keys a PC keyboard never puts in
// its buffer (Shift, Ctrl, Alt and the like alone, the lock keys, and the
// keys the BIOS handles itself); otherwise the keystroke as the BIOS keeps
// it, scan code (set 1) high and character low.
bool Keystroke(const Press& key, uint16_t& word);

// Ctrl+Break: Break, or Pause with Ctrl held.
bool IsCtrlBreak(const Press& key);

}  // namespace Libretro::Input
