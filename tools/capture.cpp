// morventil-capture: the program's own run, from start-up to shutdown, on the
// emulated VGA with no window, at a given time of day and with a keystroke
// that the keyboard poll first reports after a given number of sweeps.
// Writes what the colour table received and what the screen showed when the
// key was found.
//
//   morventil-capture --time HH:MM:SS.hh [--sweeps N] [--log FILE] [--png FILE]
//                     [--frames DIR --seconds S]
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
//   --frames  every frame the beam drew in the first S seconds of emulated
//             time (--seconds, required with it), with the 1991 bus time:
//             DIR/frame-00001.png and on, each 400-line frame scaled to 4:3
//             at 640x480 as the window shows it, and DIR/morventil.webp, the
//             same frames as an animation at the beam's 70 frames a second.
//             The run ends after those S seconds unless --sweeps ends it first.
//   --seconds S, a decimal number of seconds above 0 and at most 600
//
// Exit status: the program's own exit code; 2 for a malformed command line
// (one line on standard error, nothing written); 3 when an output file
// cannot be written (one line on standard error naming it).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "app/morventil.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/scaler.h"
#include "tools/options.h"
#include "tools/png_writer.h"
#include "tools/webp_writer.h"

namespace {

constexpr int UsageStatus = 2;
constexpr int OutputStatus = 3;

struct Settings {
    Machine::TimeOfDay Time{};
    uint32_t Sweeps = 1;
    std::string LogPath;
    std::string PngPath;
    bool SweepsGiven = false;
    std::string FramesDir;
    double Seconds = 0;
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
    std::vector<uint32_t> screen(Emulated::Vga::Width * Emulated::Vga::Height);
    Emulated::TheVga().RenderScreen(screen.data());
    std::string error;
    if (!Tools::WritePng(Chosen.PngPath, Emulated::Vga::Width, Emulated::Vga::Height, screen.data(), error))
        OutputFault(Chosen.PngPath, error);
}

// The frames: 4:3 at 640x480, numbered PNGs and one animation.
constexpr int FrameWidth = 640, FrameHeight = 480;
Emulated::Scaler FrameScaler;
Tools::AnimatedWebp* Animation = nullptr;
uint64_t FramesWritten = 0;

int FrameMs(uint64_t frame) { return static_cast<int>(frame * 1000 * Emulated::DotsPerFrame / Emulated::DotsPerSecond); }

void WriteFrame(const Emulated::Vga& vga, const uint32_t* frame) {
    if (OutputFailed || Emulated::DotsToNs(vga.Clock) > static_cast<uint64_t>(Chosen.Seconds * 1e9)) {
        // Past the time asked for: the key ends the run at the next poll.
        if (Emulated::KeystrokesQueued() == 0) Emulated::PushKeystroke(0x1C0D);
        return;
    }
    std::vector<uint32_t> picture(FrameWidth * FrameHeight);
    FrameScaler.Draw(frame, picture.data(), FrameWidth);
    char name[32];
    snprintf(name, sizeof name, "/frame-%05llu.png", static_cast<unsigned long long>(FramesWritten + 1));
    const std::string path = Chosen.FramesDir + name;
    std::string error;
    if (!Tools::WritePng(path, FrameWidth, FrameHeight, picture.data(), error)) return OutputFault(path, error);
    if (!Animation->Add(picture.data(), FrameMs(FramesWritten), error))
        return OutputFault(Chosen.FramesDir + "/morventil.webp", error);
    ++FramesWritten;
}

// The process ends right after this with _exit, so every file is closed here.
void Finish(uint8_t) {
    if (Animation != nullptr && !OutputFailed) {
        std::string error;
        const std::string path = Chosen.FramesDir + "/morventil.webp";
        if (!Animation->Write(path, FrameMs(FramesWritten), error)) OutputFault(path, error);
    }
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
    const std::array<Tools::Option, 6> options = {{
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
             Chosen.SweepsGiven = true;
             return count.has_value();
         }},
        {"--log", "FILE", false, Tools::IntoPath(Chosen.LogPath)},
        {"--png", "FILE", false, Tools::IntoPath(Chosen.PngPath)},
        {"--frames", "DIR", false, Tools::IntoPath(Chosen.FramesDir)},
        {"--seconds", "seconds above 0, at most 600", false,
         [](std::string_view v) {
             // Digits with at most one point: no sign, no exponent, no spaces.
             const bool plain = !v.empty() && v.find_first_not_of("0123456789.") == v.npos &&
                                v.find('.') == v.rfind('.') && v != ".";
             Chosen.Seconds = plain ? strtod(std::string(v).c_str(), nullptr) : 0;
             return plain && Chosen.Seconds > 0 && Chosen.Seconds <= 600;
         }},
    }};
    auto fault = Tools::ParseOptions(argc, argv, options);
    if (!fault && Chosen.FramesDir.empty() != (Chosen.Seconds == 0))
        fault = Chosen.FramesDir.empty() ? "--seconds needs --frames (DIR)" : "--frames needs --seconds (seconds above 0, at most 600)";
    if (fault) {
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

    if (!Chosen.FramesDir.empty()) {
        if (mkdir(Chosen.FramesDir.c_str(), 0777) != 0 && errno != EEXIST) {
            Complain("cannot write " + Chosen.FramesDir + ": " + strerror(errno));
            return OutputStatus;
        }
        FrameScaler.Resize(FrameWidth, FrameHeight);
        Animation = new Tools::AnimatedWebp(FrameWidth, FrameHeight);
        Emulated::TheVga().OnFrame = WriteFrame;
    }

    Emulated::Script script;
    script.Time = Chosen.Time;
    // The poll runs once after each sweep, so the keystroke that arrives just
    // before poll N is first reported after sweep N. Frames alone end the run
    // by time instead.
    script.KeyAtPoll = Chosen.FramesDir.empty() || Chosen.SweepsGiven ? Chosen.Sweeps : 0;
    if (Log != nullptr) script.OnColourEntry = LogColourEntry;
    script.OnKeyFound = CaptureScreen;
    script.BeforeExit = Finish;
    Emulated::UseScript(script);
    RunMorventil();
}
