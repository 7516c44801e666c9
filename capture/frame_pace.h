// Frames at a steady rate of N a second, taken from the beam's 70.086: frame
// k (from 0) shows the picture the beam had last finished at k / N seconds
// of emulated time. The instants are counted in whole dots of the clock, so
// frame k stands at k / N however long the run: nothing adds up to a drift.
// Below the beam's rate the beam frames that no instant falls in are left
// out; above it some are shown twice.
#pragma once
#include <stdint.h>

namespace Capture {

// The frames whose instants k / fps come before the clock (dots of
// dotsPerSecond a second): the k with k * dotsPerSecond < dots * fps.
constexpr uint64_t PacedFramesBefore(uint64_t dots, int fps, uint64_t dotsPerSecond) {
    const uint64_t scaled = dots * static_cast<uint64_t>(fps);
    return (scaled + dotsPerSecond - 1) / dotsPerSecond;
}

// The frames whose instants come before seconds (a run's length, given to
// a hundredth or so): seconds * fps, rounded up, where a product within a
// millionth of a whole number is that number.
constexpr uint64_t PacedFramesIn(double seconds, int fps) {
    const double frames = seconds * fps - 1e-6;
    const uint64_t whole = frames < 0 ? 0 : static_cast<uint64_t>(frames);
    return whole + 1;
}

}  // namespace Capture
