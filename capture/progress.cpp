#include "capture/progress.h"

#include <stdio.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cmath>

namespace Capture {

namespace {

constexpr uint64_t FirstAfterNs = 500'000'000;
constexpr uint64_t EveryNs = 250'000'000;

uint64_t NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

void WriteAll(const char* text, size_t length) {
    while (length > 0) {
        const ssize_t n = write(2, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// 1234567 as "1,234,567".
std::string Grouped(double value) {
    std::string digits = std::to_string(static_cast<unsigned long long>(std::llround(value)));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string Duration(double seconds) {
    const long long s = std::llround(seconds);
    char text[32];
    if (s < 60) snprintf(text, sizeof text, "%lld s", s);
    else if (s < 3600) snprintf(text, sizeof text, "%lld min %lld s", s / 60, s % 60);
    else snprintf(text, sizeof text, "%lld h %lld min", s / 3600, s / 60 % 60);
    return text;
}

}  // namespace

std::string ProgressLine(double done, double total, Progress::Unit unit, double wallSeconds) {
    const double rate = wallSeconds > 0 ? done / wallSeconds : 0;
    std::string line;
    char text[96];
    if (unit == Progress::Unit::EmulatedSeconds) {
        snprintf(text, sizeof text, "%.1f s of %g s emulated, %.2fx real time", done, total, rate);
        line = text;
    } else if (unit == Progress::Unit::VideoSeconds) {
        snprintf(text, sizeof text, "%.1f s of %g s of video, %.2fx real time", done, total, rate);
        line = text;
    } else {
        line = Grouped(done) + " of " + Grouped(total) + " sweeps, " + Grouped(rate) + " a second";
    }
    if (rate > 0) line += ", " + Duration((total - done) / rate) + " left";
    return line;
}

Progress::Progress(std::string tool) : Tool(std::move(tool)), Active(isatty(2) == 1) {
    StartNs = NowNs();
    NextNs = StartNs + FirstAfterNs;
}

void Progress::Draw(double done, double total, Unit unit) {
    const uint64_t now = NowNs();
    if (now < NextNs) return;
    NextNs = now + EveryNs;
    std::string line = Tool + ": " + ProgressLine(done, total, unit, static_cast<double>(now - StartNs) / 1e9);
    // A line longer than the terminal would wrap, and the next one would no
    // longer draw over it.
    winsize size{};
    if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col)
        line.resize(size.ws_col - 1u);
    line = "\r" + line + "\033[K";
    WriteAll(line.data(), line.size());
    Shown = true;
}

void Progress::Clear() {
    if (!Shown) return;
    Shown = false;
    WriteAll("\r\033[K", 4);
}

}  // namespace Capture
