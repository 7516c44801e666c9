// Which of the beam's frames the desktop's window shows and when, and how
// the program waits between them: the display's side of the pacing
// (Emulated::Target's Service, NextRefreshDueNs and WaitForEvents).
#pragma once
#include <stdint.h>

struct SDL_Window;

namespace Host {

class Presenter;

// From now on the beam's frames go to window through presenter, at the
// refresh of the display it is on (null: no window). The program's window
// (window.cpp) and the benchmarks' own windows are shown this way.
void ShowOn(SDL_Window* window, Presenter* presenter);

// Takes the window's pending events: keys, closing, resizes (window.cpp).
void TakeEvents();

// How many frames the window has shown since ShowOn.
uint64_t FramesShown();

}  // namespace Host
