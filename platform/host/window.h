// The real display of the desktop host: an SDL2 window that shows the
// emulated adapter's 256-colour screen, and the window's keyboard.
#pragma once

#include "platform/host/vga.h"

namespace Host::Window {

// True when a real display can be opened (x11, wayland or KMSDRM); SDL's
// offscreen and dummy drivers do not count. Asked once; SDL stays up when a
// display is there.
bool DisplayPresent();

// The 256-colour mode in a full-screen (desktop) window; Close goes back to
// the terminal's text screen.
void Open();
void Close();
bool IsOpen();

// Takes the window's pending events: keystrokes into the keyboard buffer,
// Ctrl+Break into BreakPending, a close request ends the run with 255.
// Then shows the adapter's screen if a refresh is due.
void Service(const Vga& vga);

}  // namespace Host::Window
