// A one-line progress display for long runs of the tools, on standard error
// when it is a terminal: how much is done of the total, the rate and the time
// left, redrawn in place a few times a second and wiped at the end. When
// standard error is not a terminal it writes nothing at all.
#pragma once
#include <stdint.h>

#include <string>

namespace Capture {

class Progress {
public:
    enum class Unit { EmulatedSeconds, VideoSeconds, Sweeps };

    explicit Progress(std::string tool);

    // done of total: cheap to call often; it looks at the clock only every
    // so many calls and draws from half a second after the start, then every
    // quarter of a second.
    void Show(double done, double total, Unit unit) {
        if (Active && ++Calls % 256 == 0) Draw(done, total, unit);
    }

    // Wipes the line if one is shown (before a message, and at the end).
    // Safe in a signal handler.
    void Clear();

private:
    void Draw(double done, double total, Unit unit);

    std::string Tool;
    bool Active;
    uint64_t Calls = 0;
    uint64_t StartNs, NextNs;
    volatile bool Shown = false;
};

// The line itself, as Draw writes it: "12.5 s of 600 s emulated, 2.1x real
// time, 4 min 40 s left". wallSeconds is the time the run has taken so far.
std::string ProgressLine(double done, double total, Progress::Unit unit, double wallSeconds);

}  // namespace Capture
