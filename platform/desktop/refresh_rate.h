// How often the display a window is on refreshes: as the display reports it,
// else as measured from its vertical blank counter, else not known.
// Implemented by platform/unix/refresh_rate.cpp (SDL's mode, RandR's mode of
// the monitor showing the window, the Present extension's completion events)
// and platform/win/refresh_rate.cpp (the display configuration).
#pragma once
#include <stdint.h>

struct SDL_Window;

namespace Host {

class RefreshRate {
public:
    RefreshRate() = default;
    RefreshRate(const RefreshRate&) = delete;
    RefreshRate& operator=(const RefreshRate&) = delete;
    ~RefreshRate() { Stop(); }

    // The interval the window's display reports, in nanoseconds; 0 when it
    // reports none, in which case a measurement starts where one can be had.
    uint64_t Reported(SDL_Window* window);
    // The measured interval once the measurement is done (it takes a few
    // refreshes; the events it waits for are read as they come, never
    // waited for); 0 until then, and when there is none to be had.
    uint64_t Measured();
    // Ends a measurement still running.
    void Stop();

private:
    struct Measurement;
    Measurement* Measuring = nullptr;
};

}  // namespace Host
