// What a desktop program chooses about its machine before the run: the
// window the emulated PC is shown on, whether that window's keys reach the
// keyboard buffer, and the status a run ended from outside ends with. The
// program (main.cpp) takes the defaults; the screensaver (saver.cpp) draws
// into a window it is given and reads no keys.
#pragma once
#include <stdint.h>

namespace Host {

enum class Screen : uint8_t {
    FullScreen,  // a window of its own, full screen; Alt+Enter and F11 switch to a window and back
    OwnWindow,   // a window of its own at its start size, with the usual decorations
    Foreign,     // an X window someone else made, named by its id
    Root,        // the X screen's root window
};

struct Binding {
    Screen Shows = Screen::FullScreen;
    uintptr_t Window = 0;  // Screen::Foreign: the X window's id, or the Windows window's handle
    bool Keys = true;      // the window's keys reach the keyboard buffer
    // Any key, click or move of the mouse ends the run with EndedFromOutside
    // (a Windows screensaver's way).
    bool InputEnds = false;
    // Screen::FullScreen: the picture on the monitor at 0, 0 (on Windows the
    // primary), every other monitor covered in black, as a screensaver
    // covers the desktop. Else the picture opens on the monitor the program
    // was started from, and the others are left as they are.
    bool EveryMonitor = false;
    // SIGINT, SIGTERM, closing the window and losing the display end the run
    // with this status: the operating system's Ctrl-C gives 255.
    uint8_t EndedFromOutside = 255;
    // The name the host's own messages begin with.
    const char* Program = "morventil";
};

// Chosen once, first thing in main, before the run starts.
void Bind(const Binding& binding);
const Binding& Bound();

// Graphics could not be started: "<Program>: <why>" on standard error, and
// the run ends with 1.
[[noreturn]] void CannotStart(const char* why);
// Why, when the display's connection is lost before the window shows the run.
constexpr char DisplayLost[] = "the display went away while graphics started";
// Why SDL could not make a window, for the line that says so: SDL's reason,
// and where that is a missing OpenGL (on Wayland SDL needs EGL for every
// window), what to do about it.
void WhyNoWindow(char* said, unsigned long room);
// The window the binding names (Screen::Foreign) is not there:
// "<Program>: no window 0x<id>", and the run ends with 1.
[[noreturn]] void NoSuchWindow();

}  // namespace Host
