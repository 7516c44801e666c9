// morventil-flash: how much the program's picture flashes, measured by WCAG
// 2.2's definitions and by the saturated-red rule of ITU-R BT.1702
// (flash/flash_meter.h) on every frame the beam draws. It
// runs the program's own code on the emulated VGA with no window, as the
// capture tool does, from a given time of day, for some seconds of emulated
// time, and prints the figures on standard output.
//
//   morventil-flash --time HH:MM:SS.hh [--seconds S] [--gentle]
//   morventil-flash --video FILE | --frames DIR [--fps N] [--seconds S]
//
// The second form measures frames from outside (flash/flash_source.h): a
// video (FILE - is standard input), or a folder of PNGs, by the same rules,
// each frame at the instant it is shown.
//
// Exit status: 0 when no count is over 3; 1 when one is; 2 for a bad command
// line; 3 when the figures cannot be written; 4 when a video or frames to
// measure cannot be read whole.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "capture/options.h"
#include "capture/progress.h"
#include "capture/quoted.h"
#include "flash/flash_meter.h"
#include "flash/flash_source.h"
#include "platform/desktop/descriptors.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/shown.h"
#include "program/app/morventil.h"

namespace {

constexpr int OverLimitStatus = 1;
constexpr int UsageStatus = 2;
constexpr int OutputStatus = 3;
constexpr double MostSeconds = 600;
constexpr int InputStatus = 4;

constexpr const char* Usage =
    "Usage: morventil-flash --time HH:MM:SS.hh [--seconds S] [--gentle]\n"
    "       morventil-flash --video FILE | --frames DIR [--fps N] [--seconds S]\n"
    "Runs Morventil on the emulated VGA with no window, from the time of day given,\n"
    "and measures how its picture flashes, frame by frame as the beam drew it: general\n"
    "flashes (pairs of opposing changes of relative luminance of at least 0.1 where\n"
    "the darker is below 0.80, WCAG 2.2 success criterion 2.3.1), and red flashes by\n"
    "two rules: WCAG 2.2's (transitions to or from saturated red of more than 0.2 in\n"
    "CIE 1976 u'v') and ITU-R BT.1702's (swings of (R-G-B) x 320 of saturated red of\n"
    "at least 20), each counted where it covers at least a quarter of a 10-degree field.\n"
    "\n"
    "  --time HH:MM:SS.hh  the time of day the animation seeds its generator from\n"
    "  --seconds S         seconds of emulated time to measure (default 10, at most 600)\n"
    "  --video FILE        measure a video instead (a recording of a screen, say; FILE\n"
    "                      may be - for standard input): every frame at the time\n"
    "                      it is shown, scaled to the whole picture; --seconds S\n"
    "                      measures its first S seconds\n"
    "  --frames DIR        measure the PNGs in DIR instead, in their names' order\n"
    "  --fps N             the rate of the PNGs in DIR (default 70.086, the beam's)\n"
    "  --gentle            measure the gentle view (a slower machine, shown colours\n"
    "                      that change at a limited pace) instead of the full effect\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Prints the most flashes in any one second by each rule and the share of the\n"
    "picture that flashes more than 3 times in some second.\n"
    "Exit status: 0 when every count is at most 3; 1 when one is over 3; 2 for a bad\n"
    "command line; 3 when the figures cannot be written; 4 when the video or the\n"
    "frames cannot be read whole (a file cut short or damaged, a frame that cannot\n"
    "be decoded, a picture over 8192 pixels either way, anything in DIR that is not\n"
    "a regular file).\n";

Machine::TimeOfDay Time{};
std::string TimeText;
double Seconds = 10;
bool Help = false, Version = false, Gentle = false;
bool SecondsGiven = false;
std::string VideoPath, FramesPath;
std::string SourcePath;  // either of them, to measure instead of the program
bool SourceIsFolder = false;
static_assert(Flash::FrameSource::MostSide == 8192, "as the help says");
double Rate = static_cast<double>(Emulated::DotsPerSecond) / Emulated::DotsPerFrame;  // frames a second
bool RateGiven = false;

Flash::FlashMeter* Meter = nullptr;

// How much the picture moves: the picture shown at each whole second is
// kept, and each is compared with the one DriftSeconds before it: the mean
// distance of the pixels' colours (8-bit sRGB, 0 to 441), pixels black in
// both left out (the title's letters). The picture animates visibly while
// the least of these is well above what an eye tells apart (a few units).
constexpr int DriftSeconds = 10;
std::vector<std::vector<uint32_t>> Kept;          // one picture a second, oldest first
uint64_t NextSecond = 0;                          // the whole second whose picture is kept next
std::vector<std::pair<double, uint64_t>> Drifts;  // each distance, and how many seconds in a row had it
// Frames that differ from the frame before, of those after the picture
// first appeared (the frames before it are the same black).
uint64_t FramesMoved = 0, FramesSincePicture = 0;
// Of those, the longest run of frames that repeat the one before.
uint64_t StillRun = 0, LongestStill = 0;
std::vector<uint32_t> LastFrame;
// The colour change from one frame to the next (as Distance), summed over the
// frames since the picture appeared.
double StepSum = 0;

double Distance(const uint32_t* a, const uint32_t* b) {
    double sum = 0;
    int count = 0;
    for (int p = 0; p < Emulated::Vga::FramePixels; ++p) {
        const uint32_t x = a[p] & 0xFFFFFF, y = b[p] & 0xFFFFFF;
        if (x == 0 && y == 0) continue;
        const double dr = static_cast<int>(x >> 16) - static_cast<int>(y >> 16);
        const double dg = static_cast<int>(x >> 8 & 255) - static_cast<int>(y >> 8 & 255);
        const double db = static_cast<int>(x & 255) - static_cast<int>(y & 255);
        sum += std::sqrt(dr * dr + dg * dg + db * db);
        ++count;
    }
    return count > 0 ? sum / count : 0;
}

void KeepSecond(const uint32_t* picture, uint64_t seconds = 1) {
    for (; seconds > 0; --seconds) {
        Kept.emplace_back(picture, picture + Emulated::Vga::FramePixels);
        if (Kept.size() <= DriftSeconds) continue;
        Drifts.emplace_back(Distance(Kept.front().data(), Kept.back().data()), 1);
        Kept.erase(Kept.begin());
        // Once every picture kept is this one, the seconds left all compare
        // it with itself.
        if (seconds > 1 && std::all_of(Kept.begin(), Kept.end(), [&](const std::vector<uint32_t>& k) {
                return std::equal(k.begin(), k.end(), picture);
            })) {
            Drifts.emplace_back(0, seconds - 1);
            return;
        }
    }
}

// frame is shown from seconds on, seconds after the first frame.
void Follow(const uint32_t* frame, double seconds) {
    // The picture at each whole second up to this frame's: the frame before
    // it, or this one where it comes at that very second.
    if (!LastFrame.empty() && static_cast<double>(NextSecond) < seconds) {
        const double before = std::ceil(seconds) - static_cast<double>(NextSecond);  // seconds the frame before held
        const auto held = static_cast<uint64_t>(before);
        KeepSecond(LastFrame.data(), held);
        NextSecond += held;
    }
    if (static_cast<double>(NextSecond) == seconds || LastFrame.empty()) {
        KeepSecond(frame);
        NextSecond = static_cast<uint64_t>(std::floor(seconds)) + 1;
    }
    if (!LastFrame.empty()) {
        const bool moved = !std::equal(LastFrame.begin(), LastFrame.end(), frame);
        if (moved || FramesMoved > 0) ++FramesSincePicture;
        if (moved) ++FramesMoved;
        StillRun = moved || FramesMoved == 0 ? 0 : StillRun + 1;
        LongestStill = std::max(LongestStill, StillRun);
        if (FramesMoved > 0) StepSum += Distance(LastFrame.data(), frame);
    }
    LastFrame.assign(frame, frame + Emulated::Vga::FramePixels);
}
Capture::Progress* Shown = nullptr;

double EmulatedSeconds() { return static_cast<double>(Emulated::DotsToNs(Emulated::TheVga().Clock)) / 1e9; }

void Measure(const Emulated::Vga& vga, const uint32_t* frame) {
    if (Emulated::DotsToNs(vga.Clock) > static_cast<uint64_t>(Seconds * 1e9)) {
        // Past the time asked for: the key ends the run at the next poll.
        if (Emulated::KeystrokesQueued() == 0) Emulated::PushKeystroke(0x1C0D);
        return;
    }
    static uint64_t frames = 0;
    const double seconds = static_cast<double>(frames++) / Rate;
    Follow(frame, seconds);
    Meter->Add(frame, seconds);
}

void ShowProgress(int16_t, int16_t, int16_t, int16_t) {
    Shown->Show(EmulatedSeconds(), Seconds, Capture::Progress::Unit::EmulatedSeconds);
}

void Report(uint8_t status) {
    Shown->Clear();
    if (status != 0) return;  // interrupted: nothing to report
    const Flash::FlashFigures figures = Meter->Figures();
    const bool passes = figures.GeneralFlashes <= Flash::FlashMeter::Limit &&
                        figures.RedFlashes <= Flash::FlashMeter::Limit &&
                        figures.SaturatedRedFlashes <= Flash::FlashMeter::Limit;
    if (SourcePath.empty()) {
        printf("time: %s\n", TimeText.c_str());
        printf("view: %s\n", Gentle ? "gentle" : "full");
    } else {
        printf("%s: %s\n", SourceIsFolder ? "frames" : "video",
               SourcePath == "-" ? "standard input" : SourcePath.c_str());
    }
    if (SourcePath.empty())
        printf("frames: %llu (%g s at %.3f a second)\n", static_cast<unsigned long long>(figures.Frames), Seconds,
               Rate);
    else
        printf("frames: %llu (%g s, %.3f a second)\n", static_cast<unsigned long long>(figures.Frames), Seconds,
               Seconds > 0 ? static_cast<double>(figures.Frames) / Seconds : 0);
    printf("general flashes: %d in the worst second\n", figures.GeneralFlashes);
    printf("red flashes by WCAG 2.2 (u'v'): %d in the worst second\n", figures.RedFlashes);
    printf("red flashes by ITU-R BT.1702 (saturated red): %d in the worst second\n", figures.SaturatedRedFlashes);
    printf("flashing area: %.1f %% of the picture flashes more than %d times in some second\n",
           100 * figures.FlashingShare, Flash::FlashMeter::Limit);
    printf("three flashes or below threshold: %s\n", passes ? "passes" : "fails");
    if (FramesSincePicture > 0)
        printf("frames that moved: %.1f %% of the frames since the picture appeared differ from the one before\n",
               100.0 * static_cast<double>(FramesMoved) / static_cast<double>(FramesSincePicture));
    if (FramesSincePicture > 0)
        printf("frames that repeat the one before: %llu since the picture appeared, at most %llu in a row\n",
               static_cast<unsigned long long>(FramesSincePicture - FramesMoved),
               static_cast<unsigned long long>(LongestStill));
    if (FramesSincePicture > 0)
        printf("colour change from frame to frame: mean %.2f (as below)\n",
               StepSum / static_cast<double>(FramesSincePicture));
    if (!Drifts.empty()) {
        std::vector<std::pair<double, uint64_t>> sorted = Drifts;
        std::sort(sorted.begin(), sorted.end());
        uint64_t seconds = 0, counted = 0;
        for (const auto& drift : sorted) seconds += drift.second;
        double median = sorted.back().first;
        for (const auto& [drift, count] : sorted)
            if ((counted += count) > seconds / 2) {
                median = drift;
                break;
            }
        printf("colour change over %d s: median %.1f, least %.1f (mean distance of the pixels' 8-bit RGB, 0 to 441)\n",
               DriftSeconds, median, sorted.front().first);
    }
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "morventil-flash: cannot write standard output: %s\n", strerror(errno));
        _exit(OutputStatus);
    }
    if (!passes) _exit(OverLimitStatus);
}

// What is wrong with the choice of what to measure: the message, or nothing.
std::optional<std::string> SourceFault() {
    const int sources = !TimeText.empty() + !VideoPath.empty() + !FramesPath.empty();
    if (sources == 0) return "--time is required (HH:MM:SS.hh), or --video (FILE) or --frames (DIR)";
    if (sources > 1) return "measure one of --time, --video and --frames";
    SourceIsFolder = !FramesPath.empty();
    SourcePath = SourceIsFolder ? FramesPath : VideoPath;
    if (RateGiven && !SourceIsFolder) return "--fps needs --frames (DIR)";
    if (Gentle && !SourcePath.empty())
        return "--gentle is the program's view; a video or frames are measured as they are";
    return std::nullopt;
}

// The frames of a video or a folder, measured as the program's are.
int MeasureSource() {
    Flash::FrameSource source;
    source.ScaleTo(Emulated::Vga::Width, Emulated::VisibleLines);
    std::string error;
    const bool open = SourceIsFolder ? source.OpenFrames(SourcePath, Rate, error) : source.OpenVideo(SourcePath, error);
    Meter = new Flash::FlashMeter(source.Width(), source.Height());
    const double until = SecondsGiven ? Seconds : HUGE_VAL;
    const double total = SecondsGiven && Seconds < source.Seconds() ? Seconds : open ? source.Seconds() : 0;
    if (open)
        Flash::MeasureFrames(source, *Meter, until, error, [&](const uint32_t* frame, double seconds) {
            Follow(frame, seconds);
            if (total > 0) Shown->Show(seconds, total, Capture::Progress::Unit::VideoSeconds);
        });
    if (!error.empty()) {
        Shown->Clear();
        fprintf(stderr, "morventil-flash: cannot read %s: %s\n",
                SourcePath == "-" ? "standard input" : Capture::Quoted(SourcePath).c_str(), error.c_str());
        return InputStatus;
    }
    Seconds = std::min(until, source.EndSeconds());
    Report(0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    const std::array<Capture::Option, 8> options = {{
        {"--time", "HH:MM:SS.hh", false,
         [](std::string_view v) {
             const auto time = Capture::ParseTimeOfDay(v);
             if (time) Time = *time;
             TimeText = v;
             return time.has_value();
         }},
        {"--seconds", "seconds above 0, at most 600", false,
         [](std::string_view v) {
             const auto seconds = Capture::ParseSeconds(v, MostSeconds);
             if (seconds) Seconds = *seconds;
             SecondsGiven = true;
             return seconds.has_value();
         }},
        {"--video", "FILE", false, Capture::IntoPath(VideoPath)},
        {"--frames", "DIR", false, Capture::IntoPath(FramesPath)},
        {"--fps", "a whole number from 1 to 240", false,
         [](std::string_view v) {
             const auto fps = Capture::ParseCount(v);
             if (fps && *fps <= 240) Rate = *fps;
             return RateGiven = fps && *fps <= 240;
         }},
        {"--gentle", "", false, [](std::string_view) { return Gentle = true; }},
        {"--help", "", false, [](std::string_view) { return Help = true; }, true},
        {"--version", "", false, [](std::string_view) { return Version = true; }, true},
    }};
    auto fault = Capture::ParseOptions(argc, argv, options);
    if (!fault && !Help && !Version) fault = SourceFault();
    if (fault) {
        fprintf(stderr, "morventil-flash: %s\n", fault->c_str());
        return UsageStatus;
    }
    if (Help || Version) {
        fputs(Help ? Usage : "morventil-flash " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n", stdout);
        return fflush(stdout) == 0 ? 0 : OutputStatus;
    }
    if (!SourcePath.empty()) {
        Shown = new Capture::Progress("morventil-flash");
        return MeasureSource();
    }

    Meter = new Flash::FlashMeter(Emulated::Vga::Width, Emulated::VisibleLines,
                                  static_cast<double>(Emulated::DotsPerSecond) / Emulated::DotsPerFrame);
    Shown = new Capture::Progress("morventil-flash");
    Emulated::Shown().Choose(Gentle ? Emulated::View::Gentle : Emulated::View::Full);
    Emulated::Shown().OnFrame = Measure;
    Emulated::Script script;
    script.Time = Time;
    script.KeyAtPoll = 0;  // the time ends the run
    script.OnColourEntry = ShowProgress;
    script.BeforeExit = Report;
    Emulated::UseScript(script);
    RunMorventil();
}
