// What the desktop asks of the window system beneath SDL beyond what SDL
// gives on every system, implemented for each: platform/unix/window_system.cpp
// for X11 (on Wayland and KMSDRM SDL's own calls do it all) and
// platform/win/window_system.cpp for Windows. All of it runs on the window's
// thread.
#pragma once
#include <stdint.h>

#include "platform/desktop/presenter.h"

struct SDL_Keysym;
struct SDL_Renderer;
struct SDL_Window;
struct SDL_Palette;

namespace Host::WindowSystem {

// From now on the display going away under the run (its connection lost)
// ends the run as closing the window does. Called once the display is found.
void Watch();
// True when the window has been taken away from under the run (destroyed
// from outside); asked as the events are taken.
bool WindowGone(SDL_Window* window);
// A window someone else made (a screensaver's): SDL listens to none of its
// events, so its size changes are asked for here.
void FollowSize(SDL_Window* window);
// The window says when it was exposed and must be drawn again, also where
// SDL did not make it.
void AskForExposes(SDL_Window* window);

// Where on the desktop the program was started from, where the window
// system tells: its window opens full screen on the monitor there (Windows:
// the monitor the shell started it on, else its console window's, else the
// pointer's). False where it does not tell: the monitor at 0, 0.
bool StartedAt(int* x, int* y);

// Whether the key is Ctrl+Break, as the window system reports it.
bool IsCtrlBreak(const SDL_Keysym& key);

// A window whose surface is a colormap's cells (a byte a pixel) shows the
// surface's palette: the window gets a colormap of its own holding it,
// installed where no window manager does that. Elsewhere nothing.
void ShowPalette(SDL_Window* window, const SDL_Palette* palette);

// The way of presenting that costs least on this window at this size.
Presenter::Route Cheapest(SDL_Window* window, int width, int height);
// Whether a renderer of the system's own (neither SDL's software one nor
// OpenGL, which the renderer route looks into itself) draws on this
// processor rather than on a graphics card.
bool DrawsInSoftware(SDL_Renderer* renderer);

// Whether the window surface is best handed to the display whole, even
// where only some of its rows changed: Wine's X driver costs the X server
// more for a part of the window than for all of it.
bool SurfaceWhole();

// The window whose display the waits watch (null: none); while there is
// one, the display going away ends the program as closing it would.
void WaitOn(SDL_Window* window);
// Waits up to ns for the display to send anything, or for SDL's own events.
void WaitForDisplay(uint64_t ns);

}  // namespace Host::WindowSystem
