// morventil-flash: how much the program's picture flashes, measured by WCAG
// 2.2's definitions (measure/flash_meter.h) on every frame the beam draws. It
// runs the program's own code on the emulated VGA with no window, as the
// capture tool does, from a given time of day, for some seconds of emulated
// time, and prints the figures on standard output.
//
//   morventil-flash --time HH:MM:SS.hh [--seconds S]
//
// Exit status: the program's own exit code (0); 2 for a bad command line;
// 3 when the figures cannot be written.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "app/morventil.h"
#include "platform/emulated/emulated.h"
#include "platform/desktop/descriptors.h"
#include "measure/flash_meter.h"
#include "capture/options.h"
#include "capture/progress.h"

namespace {

constexpr int UsageStatus = 2;
constexpr int OutputStatus = 3;
constexpr double MostSeconds = 600;

constexpr const char* Usage =
    "Usage: morventil-flash --time HH:MM:SS.hh [--seconds S]\n"
    "Runs Morventil on the emulated VGA with no window, from the time of day given,\n"
    "and measures how its picture flashes, frame by frame as the beam drew it, by\n"
    "the definitions of WCAG 2.2 (success criterion 2.3.1): general flashes (pairs\n"
    "of opposing changes of relative luminance of at least 0.1 where the darker is\n"
    "below 0.80), red flashes (pairs of opposing transitions to or from saturated\n"
    "red), counted where they cover at least a quarter of a 10-degree field.\n"
    "\n"
    "  --time HH:MM:SS.hh  the time of day the animation seeds its generator from\n"
    "  --seconds S         seconds of emulated time to measure (default 10, at most 600)\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Prints the most general and red flashes in any one second and the share of the\n"
    "picture that flashes more than 3 times in some second.\n"
    "Exit status: 0; 2 for a bad command line; 3 when the figures cannot be written.\n";

Machine::TimeOfDay Time{};
std::string TimeText;
double Seconds = 10;
bool Help = false, Version = false;

Tools::FlashMeter* Meter = nullptr;
Tools::Progress* Shown = nullptr;

double EmulatedSeconds() { return static_cast<double>(Emulated::DotsToNs(Emulated::TheVga().Clock)) / 1e9; }

void Measure(const Emulated::Vga& vga, const uint32_t* frame) {
    if (Emulated::DotsToNs(vga.Clock) > static_cast<uint64_t>(Seconds * 1e9)) {
        // Past the time asked for: the key ends the run at the next poll.
        if (Emulated::KeystrokesQueued() == 0) Emulated::PushKeystroke(0x1C0D);
        return;
    }
    Meter->Add(frame);
}

void ShowProgress(int16_t, int16_t, int16_t, int16_t) {
    Shown->Show(EmulatedSeconds(), Seconds, Tools::Progress::Unit::EmulatedSeconds);
}

void Report(uint8_t status) {
    Shown->Clear();
    if (status != 0) return;  // interrupted: nothing to report
    const Tools::FlashFigures figures = Meter->Figures();
    const bool passes = figures.GeneralFlashes <= Tools::FlashMeter::Limit &&
                        figures.RedFlashes <= Tools::FlashMeter::Limit;
    printf("time: %s\n", TimeText.c_str());
    printf("frames: %llu (%g s at %.3f a second)\n", static_cast<unsigned long long>(figures.Frames), Seconds,
           static_cast<double>(Emulated::DotsPerSecond) / Emulated::DotsPerFrame);
    printf("general flashes: %d in the worst second\n", figures.GeneralFlashes);
    printf("red flashes: %d in the worst second\n", figures.RedFlashes);
    printf("flashing area: %.1f %% of the picture flashes more than %d times in some second\n",
           100 * figures.FlashingShare, Tools::FlashMeter::Limit);
    printf("three flashes or below threshold: %s\n", passes ? "passes" : "fails");
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "morventil-flash: cannot write standard output: %s\n", strerror(errno));
        _exit(OutputStatus);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    const std::array<Tools::Option, 4> options = {{
        {"--time", "HH:MM:SS.hh", true,
         [](std::string_view v) {
             const auto time = Tools::ParseTimeOfDay(v);
             if (time) Time = *time;
             TimeText = v;
             return time.has_value();
         }},
        {"--seconds", "seconds above 0, at most 600", false,
         [](std::string_view v) {
             const auto seconds = Tools::ParseSeconds(v, MostSeconds);
             if (seconds) Seconds = *seconds;
             return seconds.has_value();
         }},
        {"--help", "", false, [](std::string_view) { return Help = true; }, true},
        {"--version", "", false, [](std::string_view) { return Version = true; }, true},
    }};
    if (const auto fault = Tools::ParseOptions(argc, argv, options)) {
        fprintf(stderr, "morventil-flash: %s\n", fault->c_str());
        return UsageStatus;
    }
    if (Help || Version) {
        fputs(Help ? Usage : "morventil-flash " MORVENTIL_VERSION "\n", stdout);
        return fflush(stdout) == 0 ? 0 : OutputStatus;
    }

    Meter = new Tools::FlashMeter(Emulated::Vga::Width, Emulated::VisibleLines,
                                  static_cast<double>(Emulated::DotsPerSecond) / Emulated::DotsPerFrame);
    Shown = new Tools::Progress("morventil-flash");
    Emulated::TheVga().OnFrame = Measure;
    Emulated::Script script;
    script.Time = Time;
    script.KeyAtPoll = 0;  // the time ends the run
    script.OnColourEntry = ShowProgress;
    script.BeforeExit = Report;
    Emulated::UseScript(script);
    RunMorventil();
}
