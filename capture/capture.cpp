// morventil-capture: the program's own run, from start-up to shutdown, on the
// emulated VGA with no window, at a given time of day and with a keystroke
// that the keyboard poll first reports after a given number of sweeps.
// Writes what the colour table received, what the screen showed when the key
// was found, and every frame the beam drew. The usage text below says what
// each option does; dist/man/morventil-capture.1 says it at length.
//
// Outputs are written as capture/output.h describes: to temporary files that
// take the destinations' places, all of them as one change (capture/
// placement.h), only when the whole run has succeeded, so a failed or
// interrupted run leaves every destination as it found it. The frames are
// staged in a hidden folder of the run's own inside DIR, locked while the run
// lives, so that the next run into DIR can tell one left by a run that was
// killed and remove it. A run killed while it put its outputs in place left a
// record of it, and the next start finishes or takes back that change first.
//
// Exit status: the program's own exit code; 2 for a malformed command line
// (one line on standard error, nothing written); 3 when an output cannot be
// written (one line on standard error naming it).
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/morventil.h"
#include "capture/frame_pace.h"
#include "capture/frame_pipeline.h"
#include "capture/options.h"
#include "capture/output.h"
#include "capture/placement.h"
#include "capture/png_writer.h"
#include "capture/progress.h"
#include "capture/quoted.h"
#include "capture/video_check.h"
#include "capture/video_writer.h"
#include "platform/desktop/descriptors.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/gentle.h"
#include "platform/emulated/scaler.h"
#include "platform/unix/default_action.h"

namespace {

constexpr int UsageStatus = 2;
constexpr int OutputStatus = 3;
constexpr int FlashingStatus = 4;  // a gentle video that measures over its limit, not put in place
constexpr double MostSeconds = 600;
constexpr uint32_t MostFps = 240;
constexpr int VideoFps = 60;                    // unless --fps says otherwise
constexpr int LeastSide = 16, MostSide = 4096;  // of --size
constexpr const char* AnimationName = "morventil.webp";

constexpr const char* Usage =
    "Usage: morventil-capture --time HH:MM:SS.hh [--sweeps N] [--log FILE] [--png FILE]\n"
    "                         [--frames DIR] [--video FILE] [--seconds S] [--fps N]\n"
    "                         [--size WxH] [--codec vp9|h264] [--crf N] [--gentle]\n"
    "Runs Morventil from start-up to shutdown on the emulated VGA, with no window,\n"
    "and writes what its colour table received and what its screen showed.\n"
    "\n"
    "  --time HH:MM:SS.hh  the time of day the animation seeds its generator from\n"
    "                      (required)\n"
    "  --sweeps N          the key is found after sweep N (N >= 1; default 1)\n"
    "  --log FILE          one line \"index red green blue\" per colour-table write\n"
    "  --png FILE          the 320x200 screen as it showed when the key was found\n"
    "  --frames DIR        every frame the beam drew, as DIR/frame-00001.png and on\n"
    "                      (640x480, the picture at 4:3) and DIR/morventil.webp\n"
    "  --video FILE        a video: FILE.webm (VP9), FILE.mp4 (H.264) or FILE.mkv\n"
    "  --seconds S         with --frames or --video: the first S seconds of emulated\n"
    "                      time (above 0, at most 600); a key from --sweeps may end\n"
    "                      it sooner\n"
    "  --fps N             frames a second of the video (default 60) and of --frames\n"
    "                      (default: every frame of the beam's 70.086), 1 to 240\n"
    "  --size WxH          the video's size (default 1280x960), even numbers from 16\n"
    "                      to 4096; the 4:3 picture is centred in it\n"
    "  --codec vp9|h264    the video's codec in a .mkv file (default vp9)\n"
    "  --crf N             the video's quality: 0 best, up to 63 (VP9) or 51 (H.264);\n"
    "                      default 28 (VP9), 20 (H.264)\n"
    "  --gentle            the gentle view: a slower machine, and shown colours that\n"
    "                      change at a limited pace; it flashes\n"
    "                      " MORVENTIL_GENTLE_FLASH_FIGURE
    ";\n"
    "                      the frames and the video show it, the log and --png the\n"
    "                      colour table\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "FILE may be - for standard output, or /dev/fd/N for another open descriptor.\n"
    "The outputs take their places only when the whole run has succeeded, all as\n"
    "one change; a device or FIFO is written as it is.\n"
    "\n"
    "WARNING: the picture flashes " MORVENTIL_FLASH_FIGURE
    ",\n"
    "in the frames, the animation and the video as on the screen: eight times the\n"
    "limit of WCAG 2.3.1. It can trigger seizures in people with photosensitive\n"
    "epilepsy; the gentle view (--gentle) is the one to share.\n"
    "\n"
    "A video is decoded and measured once written: one of the gentle view that\n"
    "flashes more than 2 times in a second by any rule is not put in place, nor is\n"
    "any other output; one of the full effect carries the warning in its metadata.\n"
    "\n"
    "Exit status: the program's own (0 after the key); 2 for a bad command line;\n"
    "3 when an output cannot be written; 4 when the gentle view's video flashes\n"
    "more than 2 times in a second, and nothing is written.\n";

// What a video of the full effect says of itself in its metadata.
constexpr const char* FullEffectNote =
    "WARNING: flashing. Morventil's full effect: the picture flashes " MORVENTIL_FLASH_FIGURE
    ", far above the limit of 3 flashes in any second that WCAG 2.3.1 sets to protect people with "
    "photosensitive epilepsy. It can trigger seizures.";

struct Settings {
    Machine::TimeOfDay Time{};
    uint32_t Sweeps = 1;
    bool SweepsGiven = false;
    std::string LogPath;
    std::string PngPath;
    std::string FramesDir;
    std::string VideoPath;
    double Seconds = 0;
    uint32_t Fps = 0;  // 0: not given
    int Width = 1280, Height = 960;
    bool SizeGiven = false;
    std::optional<Tools::VideoCodec> Codec;
    int Crf = -1;  // -1: not given
    bool Gentle = false;
    bool Help = false, Version = false;
};

Settings Chosen;
Tools::OutputFile LogFile, PngFile, AnimationFile, VideoFile;
bool OutputFailed = false;
Tools::Progress* Shown = nullptr;

void Complain(const std::string& line) {
    if (Shown != nullptr) Shown->Clear();
    fprintf(stderr, "morventil-capture: %s\n", line.c_str());
}

void EndRunSoon() {
    // The key ends the run at the next poll.
    if (Emulated::KeystrokesQueued() == 0) Emulated::PushKeystroke(0x1C0D);
}

void OutputFault(const std::string& path, const std::string& reason) {
    if (OutputFailed) return;  // the first fault is the one to report
    Complain("cannot write " + Tools::Quoted(path) + ": " + reason);
    OutputFailed = true;
    EndRunSoon();
}

// The frames: 4:3 at 640x480, numbered PNGs and one animation, encoded on
// worker threads into a folder of the run's own inside DIR, and moved into
// DIR at the end.
constexpr int FrameWidth = 640, FrameHeight = 480;
Emulated::Scaler FrameScaler;
Tools::FramePipeline* Frames = nullptr;
constexpr const char* StagingPrefix = ".morventil-frames-";
std::string FramesTemporary;  // DIR/.morventil-frames-XXXXXX
int StagingLock = -1;         // the staging folder, open and locked while the run lives
bool FramesFolderMade = false;
Tools::Placement* Placing = nullptr;  // the outputs put in place, at the end
bool TimeIsUp = false;                // the key was pushed because the seconds ran out
bool Completing = false;              // the frame in progress is being finished after the key

uint64_t FramesSubmitted() { return Frames == nullptr ? 0 : Frames->Submitted(); }
int FrameMs(uint64_t frame) {
    if (Chosen.Fps != 0) return static_cast<int>(frame * 1000 / Chosen.Fps);
    return static_cast<int>(frame * 1000 * Emulated::DotsPerFrame / Emulated::DotsPerSecond);
}

// The video: the beam's frames at a steady rate, the 4:3 picture centred in
// the video's size and scaled as the window scales it.
Tools::VideoWriter* Video = nullptr;
Emulated::Scaler VideoScaler;
Emulated::PictureRect VideoPicture{};
uint64_t VideoSubmitted() { return Video == nullptr ? 0 : Video->Submitted(); }

// An output paced at a steady rate (frame_pace.h): the picture the beam
// last finished, drawn again for each frame whose instant has come.
struct Paced {
    int Fps = 0;  // 0: not paced
    uint64_t Done = 0;
    std::vector<uint32_t> Last = std::vector<uint32_t>(Emulated::Vga::FramePixels, 0xFF000000);  // black at first
    bool (*Put)(const uint32_t* frame, uint64_t number) = nullptr;  // false once the output failed

    // Frames up to (not including) until, showing the last picture.
    void Until(uint64_t until) {
        while (Done < until && Put(Last.data(), Done)) ++Done;
    }
};
Paced PacedFrames, PacedVideo;

bool PutFrame(const uint32_t* frame, uint64_t number) {
    uint32_t* buffer = Frames->NextBuffer();
    if (buffer == nullptr) return EndRunSoon(), false;  // a worker failed; Finish says what
    FrameScaler.Draw(frame, buffer, FrameWidth);
    Frames->Submit(FrameMs(number));
    return true;
}

bool PutVideoFrame(const uint32_t* frame, uint64_t) {
    uint32_t* buffer = Video->NextBuffer();
    if (buffer == nullptr) return EndRunSoon(), false;  // the encoder failed; Finish says what
    const Emulated::PictureRect& p = VideoPicture;
    if (p.Width != Chosen.Width || p.Height != Chosen.Height) {
        // The bars beside or above and below the picture.
        std::fill(buffer, buffer + static_cast<size_t>(Chosen.Width) * Chosen.Height, 0xFF000000);
    }
    VideoScaler.Draw(frame, buffer + static_cast<size_t>(p.Y) * Chosen.Width + p.X, Chosen.Width);
    Video->Submit();
    return true;
}
bool PastSeconds(uint64_t clock) { return Emulated::DotsToNs(clock) > static_cast<uint64_t>(Chosen.Seconds * 1e9); }

// folder + "/" + frame's name into out, without the library (for a signal
// handler).
void FramePath(char* out, size_t room, const char* folder, uint64_t number) {
    char digits[24];
    int n = 0;
    for (uint64_t v = number; v > 0 || n < 5; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = 0;
    const auto put = [&](char c) {
        if (at + 1 < room) out[at++] = c;
    };
    for (const char* c = folder; *c != '\0'; ++c) put(*c);
    for (const char* c = "/frame-"; *c != '\0'; ++c) put(*c);
    while (n > 0) put(digits[--n]);
    for (const char* c = ".png"; *c != '\0'; ++c) put(*c);
    out[at] = '\0';
}

// Removes every temporary file and folder the run made, and the frames
// folder if the run made it; nothing once the outputs are in place. Safe in a
// signal handler, while the workers still run: they are told to start no more
// files, and the folder is swept until the one each may be finishing is gone
// too.
void DiscardAll() {
    if (Placing != nullptr && Placing->Kept()) return;
    LogFile.Discard();
    PngFile.Discard();
    AnimationFile.Discard();
    VideoFile.Discard();
    if (!FramesTemporary.empty()) {
        if (Frames != nullptr) Frames->Abandon();
        char path[PATH_MAX];
        for (int sweep = 0; sweep < 200; ++sweep) {
            for (uint64_t n = FramesSubmitted(); n > 0; --n) {
                FramePath(path, sizeof path, FramesTemporary.c_str(), n);
                unlink(path);
            }
            if (rmdir(FramesTemporary.c_str()) == 0 || errno != ENOTEMPTY) break;
            const timespec pause = {0, 5'000'000};
            nanosleep(&pause, nullptr);
        }
    }
    if (FramesFolderMade) rmdir(Chosen.FramesDir.c_str());
}

// The signals that end a process unless handled. SIGINT and SIGTERM end the
// run with 255, as they end the program (which takes them over while it
// runs); the others end it as they would have, once what the run made is
// gone. SIGPIPE and SIGXFSZ are ignored instead: a reader gone or a file
// too large is a write error, reported with the output's name.
constexpr int EndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};

sigset_t EndingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : EndingSignals) sigaddset(&set, signal);
    return set;
}

void OnEndingSignal(int signal) {
    if (Shown != nullptr) Shown->Clear();
    DiscardAll();
    if (signal == SIGINT || signal == SIGTERM) _exit(255);
    Host::EndByDefaultAction(signal);
}

void ShowProgress() {
    const double emulated = static_cast<double>(Emulated::DotsToNs(Emulated::TheVga().Clock)) / 1e9;
    const double sweeps = Emulated::KeyboardPolls();
    // Whichever end is nearer: the seconds of the frames, or the sweeps.
    if ((Frames != nullptr || Video != nullptr) &&
        (!Chosen.SweepsGiven || emulated / Chosen.Seconds >= sweeps / Chosen.Sweeps))
        Shown->Show(emulated, Chosen.Seconds, Tools::Progress::Unit::EmulatedSeconds);
    else Shown->Show(sweeps, Chosen.Sweeps, Tools::Progress::Unit::Sweeps);
}

uint64_t ColourWrites = 0;

void OnColourEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
    if (LogFile.IsOpen()) {
        fprintf(LogFile.Stream(), "%d %d %d %d\n", index, red, green, blue);
        // A full disk ends the run now, not hours later.
        if (++ColourWrites % 4096 == 0 && ferror(LogFile.Stream())) OutputFault(Chosen.LogPath, strerror(errno));
    }
    ShowProgress();
}

void WriteFrame(const Emulated::Vga& vga, const uint32_t* frame) {
    if (OutputFailed) return;
    Paced* const paced[] = {&PacedFrames, &PacedVideo};
    if (!Completing && PastSeconds(vga.Clock)) {
        TimeIsUp = true;
        EndRunSoon();
        // A paced output has a frame for every instant in the seconds, the
        // last showing the picture finished before the time ran out.
        for (Paced* output : paced)
            if (output->Fps != 0) output->Until(Tools::PacedFramesIn(Chosen.Seconds, output->Fps));
        // The beam's frames completed in time are all there is, unless there
        // were none: then this one, in progress when the time ran out, is
        // the one.
        if (Frames != nullptr && PacedFrames.Fps == 0 && FramesSubmitted() == 0) PutFrame(frame, 0);
        return;
    }
    for (Paced* output : paced) {
        if (output->Fps == 0) continue;
        output->Until(Tools::PacedFramesBefore(vga.Clock, output->Fps, Emulated::DotsPerSecond));
        std::copy(frame, frame + Emulated::Vga::FramePixels, output->Last.begin());
        // The frame the key's end finished is shown once, at the next instant.
        if (Completing) output->Until(output->Done + 1);
    }
    if (Frames != nullptr && PacedFrames.Fps == 0) PutFrame(frame, FramesSubmitted());
}

// The key has just been found: the screen still shows the last sweep, and
// CloseGraph has not run yet.
void OnKeyFound() {
    if ((Frames != nullptr || Video != nullptr) && !TimeIsUp && !OutputFailed &&
        (!PastSeconds(Emulated::TheVga().Clock) || FramesSubmitted() + VideoSubmitted() == 0)) {
        // The run ends before the seconds do: the frame in progress is
        // finished with the picture as the program leaves it, and is the last.
        Emulated::Vga& vga = Emulated::TheVga();
        vga.Scan();
        const int lastLine = Emulated::VisibleLines - 1;
        uint64_t end = vga.LineStart(lastLine);
        if (end < vga.Clock) end = vga.LineStart(Emulated::LinesPerFrame + lastLine);  // between frames: the next
        Completing = true;
        vga.Elapse(end + 1 - vga.Clock);
        vga.Scan();
        Completing = false;
    }
    if (PngFile.IsOpen() && !OutputFailed) {
        std::vector<uint32_t> screen(Emulated::Vga::Width * Emulated::Vga::Height);
        Emulated::TheVga().RenderScreen(screen.data());
        std::vector<uint8_t> png;
        std::string error;
        if (!Tools::EncodePng(Emulated::Vga::Width, Emulated::Vga::Height, screen.data(), png, error))
            OutputFault(Chosen.PngPath, error);
        else if (!PngFile.Write(png.data(), png.size())) OutputFault(Chosen.PngPath, strerror(errno));
    }
}

// What the user named, for a message about a frame's file.
std::string AsNamed(const std::string& path) {
    if (!FramesTemporary.empty() && path.starts_with(FramesTemporary))
        return Chosen.FramesDir + path.substr(FramesTemporary.size());
    return path;
}

uint64_t FrameNumber(const std::string& name);

// Whether a frame may go at destination: nothing is there, a link (which is
// replaced), or a file this user may replace. Never a FIFO or a device,
// which would take the frame as a stream (and a FIFO wait for a reader).
bool FrameMayGo(const std::string& destination, std::string& error) {
    struct stat status;
    if (lstat(destination.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        error = strerror(errno);
        return false;
    }
    if (S_ISLNK(status.st_mode)) return true;
    if (S_ISDIR(status.st_mode) || !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? strerror(EISDIR) : "not a regular file";
        return false;
    }
    if (faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) == 0) return true;
    error = strerror(errno);
    return false;
}

// The tool's own frames in DIR from an earlier run, numbered beyond this
// run's: regular files under the names it gives frames.
std::vector<std::string> EarlierFrames(uint64_t frames) {
    std::vector<std::string> earlier;
    DIR* listing = opendir(Chosen.FramesDir.c_str());
    if (listing == nullptr) return earlier;
    while (const dirent* entry = readdir(listing)) {
        struct stat status;
        if (FrameNumber(entry->d_name) > frames &&
            lstat((Chosen.FramesDir + "/" + entry->d_name).c_str(), &status) == 0 && S_ISREG(status.st_mode))
            earlier.push_back(entry->d_name);
    }
    closedir(listing);
    return earlier;
}

int CpusToUse();

// The video as written, read back and measured (capture/video_check.h): a
// gentle one that flashes more than the gentle view is shown to is not put
// in place, and the run ends with nothing written.
Tools::FlashFigures VideoFlashes;

void CheckVideo() {
    std::string error;
    const Emulated::PictureRect& p = VideoPicture;
    // A line of its own, from here on the one a message or a signal wipes.
    static Tools::Progress checking("morventil-capture: checking the video");
    Shown = &checking;
    const double seconds = static_cast<double>(VideoSubmitted()) / PacedVideo.Fps;
    if (!Tools::MeasureWrittenVideo(VideoFile.Descriptor(), {p.X, p.Y, p.Width, p.Height}, seconds,
                                    std::min(4, CpusToUse()), Shown, VideoFlashes, error))
        return OutputFault(Chosen.VideoPath, "the video written cannot be read back: " + error);
    Shown->Clear();
    int most = 0;
    const std::string rule = Tools::WorstRule(VideoFlashes, most);
    if (!Chosen.Gentle || most <= Tools::GentleMostFlashes) return;
    Complain(Tools::Quoted(Chosen.VideoPath) + " flashes " + std::to_string(most) + " times in a second by " + rule +
             " once encoded, over the gentle view's " + std::to_string(Tools::GentleMostFlashes) + ": nothing written");
    DiscardAll();
    _exit(FlashingStatus);
}

// The process ends right after this with _exit. Called in a signal handler
// when the run is cut short (status 255), or when a fault ends it (200, 202).
void Finish(uint8_t status) {
    if (Shown != nullptr) Shown->Clear();
    if (status != 0) return DiscardAll();

    const std::string animationPath = Chosen.FramesDir + "/" + AnimationName;
    std::string path, error;
    if (Frames != nullptr && !Frames->Finish(FrameMs(FramesSubmitted()), path, error))
        OutputFault(path.empty() ? animationPath : AsNamed(path), error);
    if (!LogFile.Close(error)) OutputFault(Chosen.LogPath, error);
    if (!PngFile.Close(error)) OutputFault(Chosen.PngPath, error);
    if (!AnimationFile.Close(error)) OutputFault(animationPath, error);
    if (Video != nullptr && !Video->Finish(error)) OutputFault(Chosen.VideoPath, error);
    if (Video != nullptr && !OutputFailed) CheckVideo();
    if (!VideoFile.Close(error)) OutputFault(Chosen.VideoPath, error);

    // Before anything is replaced, all that can be known: that each
    // destination may still be replaced by this user, and which of the
    // tool's own earlier frames go.
    if (!OutputFailed && !LogFile.StillWritable(error)) OutputFault(Chosen.LogPath, error);
    if (!OutputFailed && !PngFile.StillWritable(error)) OutputFault(Chosen.PngPath, error);
    if (!OutputFailed && !AnimationFile.StillWritable(error)) OutputFault(animationPath, error);
    if (!OutputFailed && !VideoFile.StillWritable(error)) OutputFault(Chosen.VideoPath, error);
    const uint64_t frames = FramesSubmitted();
    for (uint64_t n = 1; !OutputFailed && n <= frames; ++n) {
        const std::string destination = Chosen.FramesDir + "/" + Tools::FramePipeline::FrameName(n);
        if (!FrameMayGo(destination, error)) OutputFault(destination, error);
    }
    const std::vector<std::string> earlier = Frames != nullptr ? EarlierFrames(frames) : std::vector<std::string>();
    if (OutputFailed) {
        DiscardAll();
        _exit(OutputStatus);
    }

    // Everything is written: the files take their places as one change,
    // which a fault or a signal on the way takes back whole.
    // (Kept until the process ends: a signal may still come before it does.)
    static Tools::Placement placement;
    Placing = &placement;
    LogFile.StageInto(placement);
    PngFile.StageInto(placement);
    AnimationFile.StageInto(placement);
    VideoFile.StageInto(placement);
    for (uint64_t n = 1; n <= frames; ++n) {
        const std::string name = "/" + Tools::FramePipeline::FrameName(n);
        placement.Put(FramesTemporary + name, Chosen.FramesDir + name, Chosen.FramesDir + name, FramesTemporary);
    }
    for (const std::string& name : earlier)
        placement.Remove(Chosen.FramesDir + "/" + name, Chosen.FramesDir + "/" + name, FramesTemporary);
    if (!FramesTemporary.empty()) placement.RemoveFolder(FramesTemporary);
    if (FramesFolderMade) placement.RemoveFolder(Chosen.FramesDir);  // when it stays empty: the set taken back
    std::string named;
    if (!placement.Place(EndingSet(), named, error)) {
        OutputFault(named, error);
        DiscardAll();
        _exit(OutputStatus);
    }
    if (Video != nullptr && !Chosen.Gentle) {
        int most = 0;
        const std::string rule = Tools::WorstRule(VideoFlashes, most);
        Complain("warning: " + Tools::Quoted(Chosen.VideoPath) + " shows the full effect: it flashes " +
                 std::to_string(most) + " times in a second by " + rule +
                 ", far above the limit of 3, and can trigger seizures; --gentle makes a video to share");
    }
}

bool FramesWriteThis(const std::string& name) {
    if (name == AnimationName) return true;
    if (!name.starts_with("frame-") || !name.ends_with(".png")) return false;
    const std::string digits = name.substr(6, name.size() - 10);
    return digits.size() >= 5 && digits.find_first_not_of("0123456789") == std::string::npos;
}

// The number of a frame's name as the tool gives it ("frame-00042.png": 42),
// or 0.
uint64_t FrameNumber(const std::string& name) {
    if (name == AnimationName || !FramesWriteThis(name)) return 0;
    const uint64_t number = strtoull(name.c_str() + 6, nullptr, 10);
    return Tools::FramePipeline::FrameName(number) == name ? number : 0;
}

// A file named twice on the command line, under any of its names: the
// message, or nothing.
std::optional<std::string> NamedTwice() {
    struct Named {
        const char* Option;
        const std::string& Path;
    };
    // The folder last: the files before it are those it may hold.
    const Named outputs[] = {{"--log", Chosen.LogPath},
                             {"--png", Chosen.PngPath},
                             {"--video", Chosen.VideoPath},
                             {"--frames", Chosen.FramesDir}};
    constexpr size_t Files = 3;
    for (size_t a = 0; a <= Files; ++a)
        for (size_t b = a + 1; b <= Files; ++b)
            if (!outputs[a].Path.empty() && !outputs[b].Path.empty() &&
                Tools::IdentityOf(outputs[a].Path) == Tools::IdentityOf(outputs[b].Path))
                return outputs[a].Path == outputs[b].Path
                           ? std::string(outputs[a].Option) + " and " + outputs[b].Option + " name the same file " +
                                 Tools::InQuotes(outputs[a].Path)
                           : std::string(outputs[a].Option) + " " + Tools::InQuotes(outputs[a].Path) + " and " +
                                 outputs[b].Option + " " + Tools::InQuotes(outputs[b].Path) + " are the same file";
    if (Chosen.FramesDir.empty()) return std::nullopt;
    // A file that --frames writes: by its name in the folder, or, for one
    // that is there already, under another name (a hard link, standard output).
    const std::string folder = Tools::CanonicalPath(Tools::FollowLinks(Chosen.FramesDir));
    std::vector<Tools::FileIdentity> inFolder;
    if (DIR* listing = opendir(Chosen.FramesDir.c_str())) {
        while (const dirent* entry = readdir(listing))
            if (FramesWriteThis(entry->d_name))
                inFolder.push_back(Tools::IdentityOf(Chosen.FramesDir + "/" + entry->d_name));
        closedir(listing);
    }
    for (size_t a = 0; a < Files; ++a) {
        const std::string& path = outputs[a].Path;
        if (path.empty()) continue;
        const std::string resolved = path == "-" ? "" : Tools::CanonicalPath(Tools::FollowLinks(path));
        const size_t slash = resolved.rfind('/');
        bool clash = slash != std::string::npos && resolved.substr(0, slash == 0 ? 1 : slash) == folder &&
                     FramesWriteThis(resolved.substr(slash + 1));
        const Tools::FileIdentity identity = Tools::IdentityOf(path);
        for (const Tools::FileIdentity& other : inFolder) clash = clash || (identity.Exists && identity == other);
        if (clash)
            return std::string(outputs[a].Option) + " names a file that --frames writes: " + Tools::InQuotes(path);
    }
    return std::nullopt;
}

// What is wrong with the frames' and the video's options together: the
// message, or nothing. Sets the video's codec when none was asked for.
std::optional<std::string> VideoFault() {
    const bool recording = !Chosen.FramesDir.empty() || !Chosen.VideoPath.empty();
    if (recording != (Chosen.Seconds != 0))
        return recording ? std::string(Chosen.FramesDir.empty() ? "--video" : "--frames") +
                               " needs --seconds (seconds above 0, at most 600)"
                         : "--seconds needs --frames (DIR) or --video (FILE)";
    if (Chosen.Fps != 0 && !recording) return "--fps needs --frames (DIR) or --video (FILE)";
    if (Chosen.VideoPath.empty()) {
        if (Chosen.SizeGiven) return "--size needs --video (FILE)";
        if (Chosen.Codec) return "--codec needs --video (FILE)";
        if (Chosen.Crf >= 0) return "--crf needs --video (FILE)";
        return std::nullopt;
    }
    const auto container = Tools::ContainerFor(Chosen.VideoPath);
    if (!container) return "--video: " + Tools::InQuotes(Chosen.VideoPath) + " must end in .webm, .mp4 or .mkv";
    if (!Chosen.Codec) Chosen.Codec = container->Usual;
    if (*Chosen.Codec == Tools::VideoCodec::Vp9 ? !container->HoldsVp9 : !container->HoldsH264)
        return std::string("--codec ") + Tools::NameOf(*Chosen.Codec) + " does not go in " +
               Tools::InQuotes(Chosen.VideoPath) + " (" + Tools::NameOf(container->Usual) + " does)";
    if (Chosen.Crf > Tools::MostCrf(*Chosen.Codec))
        return "--crf: " + std::to_string(Chosen.Crf) + " is beyond " + std::to_string(Tools::MostCrf(*Chosen.Codec)) +
               ", the most for " + Tools::NameOf(*Chosen.Codec);
    return std::nullopt;
}

int CpusToUse() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

// A staging folder in DIR that no living run holds: one left by a run that
// was killed. Its frames go, and then the folder; anything else in it (what
// a placement cut short kept there, when its record was not found) is left,
// and so the folder too.
void RemoveIfLeftBehind(const std::string& staging) {
    const int fd = open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        if (DIR* listing = fdopendir(dup(fd))) {
            while (const dirent* entry = readdir(listing)) {
                struct stat status;
                if (FrameNumber(entry->d_name) > 0 && fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(status.st_mode))
                    unlinkat(fd, entry->d_name, 0);
            }
            closedir(listing);
        }
        rmdir(staging.c_str());
    }
    close(fd);
}

// Makes the frames folder (unless it is there) and the run's own folder in
// it, after clearing away what runs that were killed left there; false, with
// the name at fault and the reason, when it cannot. A FIFO, a device or a
// socket under a frame's name is refused now, before anything is written.
bool PrepareFrames(std::string& named, std::string& error) {
    named = Chosen.FramesDir;
    if (mkdir(Chosen.FramesDir.c_str(), 0777) == 0) {
        FramesFolderMade = true;
    } else if (errno != EEXIST) {
        error = strerror(errno);
        return false;
    }
    struct stat status;
    if (stat(Chosen.FramesDir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = strerror(ENOTDIR);
        return false;
    }
    if (DIR* listing = opendir(Chosen.FramesDir.c_str())) {
        std::vector<std::string> left;
        while (const dirent* entry = readdir(listing)) {
            const std::string name = Chosen.FramesDir + "/" + entry->d_name;
            if (std::string_view(entry->d_name).starts_with(StagingPrefix)) left.push_back(name);
            if (FrameNumber(entry->d_name) == 0 || lstat(name.c_str(), &status) != 0) continue;
            if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode) && !S_ISDIR(status.st_mode)) {
                closedir(listing);
                named = name;
                error = "not a regular file";
                return false;
            }
        }
        closedir(listing);
        for (const std::string& staging : left) RemoveIfLeftBehind(staging);
    }
    std::string name = Chosen.FramesDir + "/" + StagingPrefix + "XXXXXX";
    if (mkdtemp(name.data()) == nullptr) {
        error = strerror(errno);
        return false;
    }
    FramesTemporary = name;
    StagingLock = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (StagingLock < 0 || flock(StagingLock, LOCK_EX) != 0) {
        error = strerror(errno);
        return false;
    }
    named = Chosen.FramesDir + "/" + AnimationName;
    return AnimationFile.Open(named, error, true);
}

}  // namespace

int main(int argc, char** argv) {
    Tools::NoteClosedDescriptors();
    Host::OpenStandardDescriptors();
    // Before anything else: a run killed while it put its outputs in place
    // left them half replaced.
    for (const std::string& line : Tools::FinishInterrupted()) Complain(line);
    const std::array<Tools::Option, 14> options = {{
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
             const auto seconds = Tools::ParseSeconds(v, MostSeconds);
             if (seconds) Chosen.Seconds = *seconds;
             return seconds.has_value();
         }},
        {"--video", "FILE", false, Tools::IntoPath(Chosen.VideoPath)},
        {"--fps", "a whole number from 1 to 240", false,
         [](std::string_view v) {
             const auto fps = Tools::ParseCount(v);
             if (fps && *fps <= MostFps) Chosen.Fps = *fps;
             return Chosen.Fps != 0;
         }},
        {"--size", "WxH, even numbers from 16 to 4096", false,
         [](std::string_view v) {
             const size_t x = v.find('x');
             if (x == v.npos) return false;
             const auto width = Tools::ParseCount(v.substr(0, x)), height = Tools::ParseCount(v.substr(x + 1));
             const auto fits = [](std::optional<uint32_t> side) {
                 return side && *side >= LeastSide && *side <= MostSide && *side % 2 == 0;
             };
             if (!fits(width) || !fits(height)) return false;
             Chosen.Width = static_cast<int>(*width);
             Chosen.Height = static_cast<int>(*height);
             return Chosen.SizeGiven = true;
         }},
        {"--codec", "vp9 or h264", false,
         [](std::string_view v) {
             Chosen.Codec = Tools::CodecNamed(v);
             return Chosen.Codec.has_value();
         }},
        {"--crf", "a whole number from 0 to 63", false,
         [](std::string_view v) {
             const auto crf = Tools::ParseCount(v);
             if (v == "0") Chosen.Crf = 0;
             else if (crf && *crf <= 63) Chosen.Crf = static_cast<int>(*crf);
             return Chosen.Crf >= 0;
         }},
        {"--gentle", "", false, [](std::string_view) { return Chosen.Gentle = true; }},
        {"--help", "", false, [](std::string_view) { return Chosen.Help = true; }, true},
        {"--version", "", false, [](std::string_view) { return Chosen.Version = true; }, true},
    }};
    auto fault = Tools::ParseOptions(argc, argv, options);
    if (!fault && (Chosen.Help || Chosen.Version)) {
        fputs(Chosen.Help ? Usage : "morventil-capture " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n", stdout);
        return fflush(stdout) == 0 ? 0 : OutputStatus;
    }
    if (!fault) fault = VideoFault();
    if (!fault) fault = NamedTwice();
    if (fault) {
        Complain(*fault);
        return UsageStatus;
    }

    // From here on, a run cut short takes away what it made. (The program
    // takes SIGINT and SIGTERM over while it runs, and ends the same way.)
    struct sigaction ending = {};
    ending.sa_handler = OnEndingSignal;
    sigemptyset(&ending.sa_mask);
    for (const int signal : EndingSignals) sigaction(signal, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    Shown = new Tools::Progress("morventil-capture");

    std::string error;
    const auto open = [&](Tools::OutputFile& file, const std::string& path) {
        if (path.empty() || file.Open(path, error)) return true;
        Complain("cannot write " + Tools::Quoted(path) + ": " + error);
        return false;
    };
    // A video's container is written out of order and read back (an MP4's
    // index moves to the front), so to a file of its own first, whatever
    // the destination.
    const auto openVideo = [&] {
        if (Chosen.VideoPath.empty() || VideoFile.Open(Chosen.VideoPath, error, true)) return true;
        Complain("cannot write " + Tools::Quoted(Chosen.VideoPath) + ": " + error);
        return false;
    };
    if (!open(LogFile, Chosen.LogPath) || !open(PngFile, Chosen.PngPath) || !openVideo()) {
        DiscardAll();
        return OutputStatus;
    }
    const auto toOutput = [](const std::string& path) {
        return !path.empty() && Tools::DescriptorNamed(Tools::FollowLinks(path)) == 1;
    };
    if (toOutput(Chosen.LogPath) || toOutput(Chosen.PngPath)) Tools::SetStandardOutputAside();
    if (!Chosen.FramesDir.empty() || !Chosen.VideoPath.empty()) {
        // The encoders allocate and free megabytes a frame: kept in the heap
        // instead of fresh pages from the system each time, which cost a
        // quarter of the run in page faults.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        Emulated::TheVga().OnFrame = WriteFrame;
    }
    if (!Chosen.VideoPath.empty()) {
        Tools::VideoSettings settings;
        settings.Muxer = Tools::ContainerFor(Chosen.VideoPath)->Muxer;
        settings.Codec = *Chosen.Codec;
        settings.Width = Chosen.Width;
        settings.Height = Chosen.Height;
        settings.FramesPerSecond = Chosen.Fps != 0 ? static_cast<int>(Chosen.Fps) : VideoFps;
        settings.Crf = Chosen.Crf;
        settings.Threads = std::min(4, CpusToUse());
        if (!Chosen.Gentle) settings.Note = FullEffectNote;
        Video = new Tools::VideoWriter(settings, VideoFile.Descriptor());
        if (!Video->Start(error)) {
            Complain("cannot write " + Tools::Quoted(Chosen.VideoPath) + ": " + error);
            DiscardAll();
            return OutputStatus;
        }
        VideoPicture = Emulated::FitPicture(Chosen.Width, Chosen.Height);
        VideoScaler.Resize(VideoPicture.Width, VideoPicture.Height);
        PacedVideo.Fps = settings.FramesPerSecond;
        PacedVideo.Put = PutVideoFrame;
    }
    if (!Chosen.FramesDir.empty()) {
        std::string named;
        if (!PrepareFrames(named, error)) {
            Complain("cannot write " + Tools::Quoted(named) + ": " + error);
            DiscardAll();
            return OutputStatus;
        }
        FrameScaler.Resize(FrameWidth, FrameHeight);
        // Half the processors, up to four in all, make the animation's
        // pieces, half the PNGs: on four, the capture runs at about 1.5 times
        // real time. More workers would each add an encoder's 25 MB for
        // little more speed.
        const int cpus = std::min(4, CpusToUse());
        Tools::FramePipeline::Workers workers;
        workers.Animation = std::max(1, cpus / 2);
        workers.Pngs = std::max(1, cpus - workers.Animation);
        workers.PieceFrames = 16;
        Frames = new Tools::FramePipeline(FramesTemporary, FrameWidth, FrameHeight, workers,
                                          AnimationFile.Descriptor());
        PacedFrames.Fps = static_cast<int>(Chosen.Fps);
        PacedFrames.Put = PutFrame;
    }

    Emulated::ShowGently(Chosen.Gentle);
    Emulated::Script script;
    script.Time = Chosen.Time;
    // The poll runs once after each sweep, so the keystroke that arrives just
    // before poll N is first reported after sweep N. Frames alone end the run
    // by time instead.
    script.KeyAtPoll = Chosen.Seconds == 0 || Chosen.SweepsGiven ? Chosen.Sweeps : 0;
    script.OnColourEntry = OnColourEntry;
    script.OnKeyFound = OnKeyFound;
    script.BeforeExit = Finish;
    Emulated::UseScript(script);
    RunMorventil();
}
