// morventil-capture: the program's own run, from start-up to shutdown, on the
// emulated VGA with no window, at a given time of day and with a keystroke
// that the keyboard poll first reports after a given number of sweeps.
// Writes what the colour table received and what the screen showed when the
// key was found.
//
//   morventil-capture --time HH:MM:SS.hh [--sweeps N] [--log FILE] [--png FILE]
//
//   --time    the time of day the clock reads when the animation seeds its
//             generator (required)
//   --sweeps  the key is found after the N-th sweep (N >= 1, default 1: the
//             key waits from the start, and the one sweep that always runs
//             is the only one)
//   --log     one line per colour-table write, in order: "index red green
//             blue" in decimal, the values as the program passed them
//   --png     the 320x200 screen as it showed when the key was found, each
//             pixel through the palette registers and the colour table
//
// Exit status: the program's own exit code; 2 for a malformed command line
// (one line on standard error, nothing written); 3 when an output file
// cannot be written (one line on standard error naming it).
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "app/morventil.h"
#include "platform/host/host.h"
#include "tools/options.h"
#include "tools/png_writer.h"

namespace {

constexpr int UsageStatus = 2;
constexpr int OutputStatus = 3;

struct Settings {
    Machine::TimeOfDay Time{};
    uint32_t Sweeps = 1;
    std::string LogPath;
    std::string PngPath;
};

Settings Chosen;
FILE* Log = nullptr;
bool OutputFailed = false;

void Complain(const std::string& line) { fprintf(stderr, "morventil-capture: %s\n", line.c_str()); }

void OutputFault(const std::string& path, const std::string& reason) {
    Complain("cannot write " + path + ": " + reason);
    OutputFailed = true;
}

void LogColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
    fprintf(Log, "%d %d %d %d\n", index, red, green, blue);
}

// The key has just been found: the screen still shows the last sweep, and
// CloseGraph has not run yet.
void CaptureScreen() {
    if (Chosen.PngPath.empty()) return;
    std::vector<uint32_t> screen(Host::Vga::Width * Host::Vga::Height);
    Host::TheVga().RenderScreen(screen.data());
    std::string error;
    if (!Tools::WritePng(Chosen.PngPath, Host::Vga::Width, Host::Vga::Height, screen.data(), error))
        OutputFault(Chosen.PngPath, error);
}

// The process ends right after this with _exit, so every file is closed here.
void Finish(uint8_t) {
    if (Log != nullptr) {
        const bool faulted = ferror(Log) != 0;
        const bool closed = fclose(Log) == 0;
        Log = nullptr;
        if (faulted || !closed) OutputFault(Chosen.LogPath, strerror(errno));
    }
    if (OutputFailed) _exit(OutputStatus);
}

}  // namespace

int main(int argc, char** argv) {
    const std::array<Tools::Option, 4> options = {{
        {"--time", "HH:MM:SS.hh", true,
         [](std::string_view v) {
             const auto time = Tools::ParseTimeOfDay(v);
             if (time) Chosen.Time = *time;
             return time.has_value();
         }},
        {"--sweeps", "a count of 1 or more", false,
         [](std::string_view v) {
             const auto count = Tools::ParseCount(v);
             if (count) Chosen.Sweeps = *count;
             return count.has_value();
         }},
        {"--log", "FILE", false, Tools::IntoPath(Chosen.LogPath)},
        {"--png", "FILE", false, Tools::IntoPath(Chosen.PngPath)},
    }};
    if (const auto fault = Tools::ParseOptions(argc, argv, options)) {
        Complain(*fault);
        return UsageStatus;
    }

    if (!Chosen.LogPath.empty()) {
        Log = fopen(Chosen.LogPath.c_str(), "w");
        if (Log == nullptr) {
            Complain("cannot write " + Chosen.LogPath + ": " + strerror(errno));
            return OutputStatus;
        }
        setvbuf(Log, nullptr, _IOFBF, 1 << 16);
    }

    Host::Script script;
    script.Time = Chosen.Time;
    // The poll runs once after each sweep, so the keystroke that arrives just
    // before poll N is first reported after sweep N.
    script.KeyAtPoll = Chosen.Sweeps;
    if (Log != nullptr) script.OnColourEntry = LogColourEntry;
    script.OnKeyFound = CaptureScreen;
    script.BeforeExit = Finish;
    Host::UseScript(script);
    RunMorventil();
}
