// morventil-capture: the program's own run, from start-up to shutdown, on the
// emulated VGA with no window, at a given time of day and with a keystroke
// that the keyboard poll first reports after a given number of sweeps.
// Writes what the colour table received, what the screen showed when the key
// was found, and every frame the beam drew. The usage text (command_line.cpp)
// says what each option does; dist/man/morventil-capture.1 says it at length.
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
// A video is read back and measured once written (capture/video_check.h):
// one of the gentle view that flashes more than the gentle view is shown to
// is not put in place, nor is anything else; one of the full effect says so
// in its metadata and on standard error.
//
// Exit status: the program's own exit code; 2 for a malformed command line
// (one line on standard error, nothing written); 3 when an output cannot be
// written (one line on standard error naming it); 4 when the gentle view's
// video flashes over its limit (one line, nothing written).
#include <limits.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "capture/command_line.h"
#include "capture/frame_pace.h"
#include "capture/frame_pipeline.h"
#include "capture/frames_folder.h"
#include "capture/output.h"
#include "capture/placement.h"
#include "capture/png_writer.h"
#include "capture/progress.h"
#include "capture/quoted.h"
#include "capture/video_check.h"
#include "capture/video_writer.h"
#include "platform/desktop/descriptors.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/scaler.h"
#include "platform/emulated/shown.h"
#include "platform/unix/default_action.h"
#include "program/app/morventil.h"

namespace {

constexpr int UsageStatus = 2;
constexpr int OutputStatus = 3;
constexpr int FlashingStatus = 4;  // a gentle video that measures over its limit, not put in place
constexpr int VideoFps = 60;       // unless --fps says otherwise

// What a video of the full effect says of itself in its metadata.
constexpr const char* FullEffectNote =
    "WARNING: flashing. Morventil's full effect: the picture flashes " MORVENTIL_FLASH_FIGURE
    ", far above the limit of 3 flashes in any second that WCAG 2.3.1 sets to protect people with "
    "photosensitive epilepsy. It can trigger seizures.";

// The frames: 4:3 at 640x480, numbered PNGs and one animation, encoded on
// worker threads into a folder of the run's own inside DIR, and moved into
// DIR at the end.
constexpr int FrameWidth = 640, FrameHeight = 480;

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

int CpusToUse() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::thread::hardware_concurrency());
}

// One run of the tool: what the command line chose, the outputs and their
// state, and the frames and the video as the beam draws them. There is one
// for the process (TheRun, below), which the emulated machine's hooks and
// the signal handlers reach.
struct Run {
    Capture::Settings Chosen;
    Capture::OutputFile LogFile, PngFile, AnimationFile, VideoFile;
    bool OutputFailed = false;
    Capture::Progress* Shown = nullptr;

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
        Complain("cannot write " + Capture::Quoted(path) + ": " + reason);
        OutputFailed = true;
        EndRunSoon();
    }

    // The frames.
    Emulated::Scaler FrameScaler;
    Capture::FramePipeline* Frames = nullptr;
    std::string FramesTemporary;  // DIR/.morventil-frames-XXXXXX
    int StagingLock = -1;         // the staging folder, open and locked while the run lives
    bool FramesFolderMade = false;
    Capture::Placement* Placing = nullptr;  // the outputs put in place, at the end
    bool TimeIsUp = false;                  // the key was pushed because the seconds ran out
    bool Completing = false;                // the frame in progress is being finished after the key

    // The gentle view's pictures are scaled with no blends: every pixel of
    // them is one whose pace and transitions the view keeps.
    Emulated::Scaler::Seams PictureSeams() const {
        return Chosen.Gentle ? Emulated::Scaler::Seams::Nearest : Emulated::Scaler::Seams::Blended;
    }

    uint64_t FramesSubmitted() { return Frames == nullptr ? 0 : Frames->Submitted(); }
    int FrameMs(uint64_t frame) {
        if (Chosen.Fps != 0) return static_cast<int>(frame * 1000 / Chosen.Fps);
        return static_cast<int>(frame * 1000 * Emulated::DotsPerFrame / Emulated::DotsPerSecond);
    }

    // The video: the beam's frames at a steady rate, the 4:3 picture centred in
    // the video's size and scaled as the window scales it.
    Capture::VideoWriter* Video = nullptr;
    // The darkest code of any component of a gentle video's pixels, the bars'
    // grey included: black comes back from an encoding at a high CRF as black
    // and a red of a code or two by turns, which a flash measure takes for a
    // saturated red flashing (the bars, the title's letters). Twelve codes
    // keep every such red's share below the saturated-red line with room to
    // spare (measured at CRF 51 and 63 in every container), and are still
    // too dark to tell from black. A video of the full effect keeps the
    // picture's own codes and black bars.
    static constexpr uint8_t DarkestCode = 12;
    Emulated::Scaler VideoScaler;
    Emulated::PictureRect VideoPicture{};
    uint64_t VideoSubmitted() { return Video == nullptr ? 0 : Video->Submitted(); }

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
        const size_t pixels = static_cast<size_t>(Chosen.Width) * Chosen.Height;
        // The bars beside or above and below the picture (a gentle video's
        // lifted with the picture, below).
        if (p.Width != Chosen.Width || p.Height != Chosen.Height) std::fill(buffer, buffer + pixels, 0xFF000000u);
        VideoScaler.Draw(frame, buffer + static_cast<size_t>(p.Y) * Chosen.Width + p.X, Chosen.Width);
        if (Chosen.Gentle) {
            auto* bytes = reinterpret_cast<uint8_t*>(buffer);
            for (size_t i = 0; i < pixels * 4; ++i) bytes[i] = std::max(bytes[i], uint8_t{DarkestCode});
        }
        Video->Submit();
        return true;
    }
    bool PastSeconds(uint64_t clock) { return Emulated::DotsToNs(clock) > static_cast<uint64_t>(Chosen.Seconds * 1e9); }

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
                    Capture::FramePath(path, sizeof path, FramesTemporary.c_str(), n);
                    unlink(path);
                }
                if (rmdir(FramesTemporary.c_str()) == 0 || errno != ENOTEMPTY) break;
                const timespec pause = {0, 5'000'000};
                nanosleep(&pause, nullptr);
            }
        }
        if (FramesFolderMade) rmdir(Chosen.FramesDir.c_str());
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
            Shown->Show(emulated, Chosen.Seconds, Capture::Progress::Unit::EmulatedSeconds);
        else Shown->Show(sweeps, Chosen.Sweeps, Capture::Progress::Unit::Sweeps);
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
                if (output->Fps != 0) output->Until(Capture::PacedFramesIn(Chosen.Seconds, output->Fps));
            // The beam's frames completed in time are all there is, unless there
            // were none: then this one, in progress when the time ran out, is
            // the one.
            if (Frames != nullptr && PacedFrames.Fps == 0 && FramesSubmitted() == 0) PutFrame(frame, 0);
            return;
        }
        for (Paced* output : paced) {
            if (output->Fps == 0) continue;
            output->Until(Capture::PacedFramesBefore(vga.Clock, output->Fps, Emulated::DotsPerSecond));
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
            if (!Capture::EncodePng(Emulated::Vga::Width, Emulated::Vga::Height, screen.data(), png, error))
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

    // The process ends right after this with _exit. Called in a signal handler
    // when the run is cut short (status 255), or when a fault ends it (200, 202).
    void Finish(uint8_t status) {
        if (Shown != nullptr) Shown->Clear();
        if (status != 0) return DiscardAll();

        const std::string animationPath = Chosen.FramesDir + "/" + Capture::AnimationName;
        std::string path, error;
        if (Frames != nullptr && !Frames->Finish(FrameMs(FramesSubmitted()), path, error))
            OutputFault(path.empty() ? animationPath : AsNamed(path), error);
        if (!LogFile.Close(error)) OutputFault(Chosen.LogPath, error);
        if (!PngFile.Close(error)) OutputFault(Chosen.PngPath, error);
        if (!AnimationFile.Close(error)) OutputFault(animationPath, error);
        if (Video != nullptr && !Video->Finish(error)) OutputFault(Chosen.VideoPath, error);
        if (Video != nullptr && !OutputFailed) CheckVideo();
        if (!VideoFile.Close(error)) OutputFault(Chosen.VideoPath, error);

        // From here on no other run of the tool puts files in the folders
        // this one puts its outputs in, and what a run killed there left is
        // made good first: what is there now stays so until this run's set
        // is in place. (Kept until the process ends: a signal may still come
        // before it does.)
        static Capture::Placement placement;
        std::vector<std::string> folders;
        for (const Capture::OutputFile* file : {&LogFile, &PngFile, &AnimationFile, &VideoFile})
            if (!file->PlacedIn().empty()) folders.push_back(file->PlacedIn());
        if (!Chosen.FramesDir.empty()) folders.push_back(Chosen.FramesDir);
        if (!OutputFailed) {
            placement.KeepOthersOut(folders, [this](const std::string& folder) {
                Complain("waiting for another run to finish putting its outputs in " + Capture::Quoted(folder));
            });
            for (const std::string& line : Capture::FinishInterrupted(&placement)) Complain(line);
        }

        // Before anything is replaced, all that can be known: that each
        // destination may still be replaced by this user, and which of the
        // tool's own earlier frames go.
        if (!OutputFailed && !LogFile.StillWritable(error)) OutputFault(Chosen.LogPath, error);
        if (!OutputFailed && !PngFile.StillWritable(error)) OutputFault(Chosen.PngPath, error);
        if (!OutputFailed && !AnimationFile.StillWritable(error)) OutputFault(animationPath, error);
        if (!OutputFailed && !VideoFile.StillWritable(error)) OutputFault(Chosen.VideoPath, error);
        const uint64_t frames = FramesSubmitted();
        for (uint64_t n = 1; !OutputFailed && n <= frames; ++n) {
            const std::string destination = Chosen.FramesDir + "/" + Capture::FramePipeline::FrameName(n);
            if (!Capture::FrameMayGo(destination, error)) OutputFault(destination, error);
        }
        const std::vector<std::string> earlier = Frames != nullptr ? Capture::EarlierFrames(Chosen.FramesDir, frames)
                                                                   : std::vector<std::string>();
        if (OutputFailed) {
            DiscardAll();
            _exit(OutputStatus);
        }

        // Everything is written: the files take their places as one change,
        // which a fault or a signal on the way takes back whole.
        Placing = &placement;
        LogFile.StageInto(placement);
        PngFile.StageInto(placement);
        AnimationFile.StageInto(placement);
        VideoFile.StageInto(placement);
        for (uint64_t n = 1; n <= frames; ++n) {
            const std::string name = "/" + Capture::FramePipeline::FrameName(n);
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
            const std::string rule = Capture::WorstRule(VideoFlashes, most);
            Complain("warning: " + Capture::Quoted(Chosen.VideoPath) + " shows the full effect: it flashes " +
                     std::to_string(most) + " times in a second by " + rule +
                     ", far above the limit of 3, and can trigger seizures; --gentle makes a video to share");
        }
    }

    // The video as written, read back and measured: a gentle one that
    // flashes more than the gentle view is shown to ends the run with
    // nothing written.
    Capture::VideoFlashes VideoFlashes;

    void CheckVideo() {
        std::string error;
        // A line of its own, from here on the one a message or a signal wipes.
        static Capture::Progress checking("morventil-capture: checking the video");
        Shown = &checking;
        const double seconds = static_cast<double>(VideoSubmitted()) / PacedVideo.Fps;
        const auto progress = [&](double at) { Shown->Show(at, seconds, Capture::Progress::Unit::VideoSeconds); };
        // The whole frame, bars and all, as anyone who measures the file
        // measures it.
        if (!Capture::MeasureWrittenVideo(VideoFile.Descriptor(), std::min(4, CpusToUse()), progress, VideoFlashes,
                                          error))
            return OutputFault(Chosen.VideoPath, "the video written cannot be read back: " + error);
        Shown->Clear();
        int most = 0;
        const std::string rule = Capture::WorstRule(VideoFlashes, most);
        if (!Chosen.Gentle || most <= Capture::GentleMostFlashes) return;
        Complain(Capture::Quoted(Chosen.VideoPath) + " flashes " + std::to_string(most) + " times in a second by " +
                 rule + " once encoded, over the gentle view's " + std::to_string(Capture::GentleMostFlashes) +
                 ": nothing written");
        DiscardAll();
        _exit(FlashingStatus);
    }

    // Makes the frames folder and the run's own folder in it, and opens the
    // animation; false, with the name at fault and the reason, when it cannot.
    bool PrepareFrames(std::string& named, std::string& error) {
        if (!Capture::PrepareFramesFolder(Chosen.FramesDir, FramesFolderMade, FramesTemporary, StagingLock, named,
                                          error))
            return false;
        named = Chosen.FramesDir + "/" + Capture::AnimationName;
        return AnimationFile.Open(named, error, true);
    }

    int Main(int argc, char** argv);
};

Run TheRun;

int Run::Main(int argc, char** argv) {
    Capture::NoteClosedDescriptors();
    Host::OpenStandardDescriptors();
    // Before anything else: a run killed while it put its outputs in place
    // left them half replaced.
    for (const std::string& line : Capture::FinishInterrupted()) Complain(line);
    auto fault = Capture::ReadCommandLine(argc, argv, Chosen);
    if (!fault && (Chosen.Help || Chosen.Version)) {
        fputs(Chosen.Help ? Capture::Usage : "morventil-capture " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n",
              stdout);
        return fflush(stdout) == 0 ? 0 : OutputStatus;
    }
    if (!fault) fault = Capture::VideoFault(Chosen);
    if (!fault) fault = Capture::NamedTwice(Chosen);
    if (fault) {
        Complain(*fault);
        return UsageStatus;
    }

    // From here on, a run cut short takes away what it made. (The program
    // takes SIGINT and SIGTERM over while it runs, and ends the same way.)
    struct sigaction ending = {};
    ending.sa_handler = [](int signal) { TheRun.OnEndingSignal(signal); };
    sigemptyset(&ending.sa_mask);
    for (const int signal : EndingSignals) sigaction(signal, &ending, nullptr);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    Shown = new Capture::Progress("morventil-capture");

    std::string error;
    const auto open = [&](Capture::OutputFile& file, const std::string& path) {
        if (path.empty() || file.Open(path, error)) return true;
        Complain("cannot write " + Capture::Quoted(path) + ": " + error);
        return false;
    };
    // A video's container is written out of order and read back (an MP4's
    // index moves to the front), so to a file of its own first, whatever
    // the destination.
    const auto openVideo = [&] {
        if (Chosen.VideoPath.empty() || VideoFile.Open(Chosen.VideoPath, error, true)) return true;
        Complain("cannot write " + Capture::Quoted(Chosen.VideoPath) + ": " + error);
        return false;
    };
    if (!open(LogFile, Chosen.LogPath) || !open(PngFile, Chosen.PngPath) || !openVideo()) {
        DiscardAll();
        return OutputStatus;
    }
    const auto toOutput = [](const std::string& path) {
        return !path.empty() && Capture::DescriptorNamed(Capture::FollowLinks(path)) == 1;
    };
    if (toOutput(Chosen.LogPath) || toOutput(Chosen.PngPath)) Capture::SetStandardOutputAside();
    if (!Chosen.FramesDir.empty() || !Chosen.VideoPath.empty()) {
        // The encoders allocate and free megabytes a frame: kept in the heap
        // instead of fresh pages from the system each time, which cost a
        // quarter of the run in page faults.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        Emulated::Shown().OnFrame = [](const Emulated::Vga& vga, const uint32_t* frame) {
            TheRun.WriteFrame(vga, frame);
        };
    }
    if (!Chosen.VideoPath.empty()) {
        Capture::VideoSettings settings;
        settings.Muxer = Capture::ContainerFor(Chosen.VideoPath)->Muxer;
        settings.Codec = *Chosen.Codec;
        settings.Width = Chosen.Width;
        settings.Height = Chosen.Height;
        settings.FramesPerSecond = Chosen.Fps != 0 ? static_cast<int>(Chosen.Fps) : VideoFps;
        settings.Crf = Chosen.Crf;
        settings.Threads = std::min(4, CpusToUse());
        if (!Chosen.Gentle) settings.Note = FullEffectNote;
        Video = new Capture::VideoWriter(settings, VideoFile.Descriptor());
        if (!Video->Start(error)) {
            Complain("cannot write " + Capture::Quoted(Chosen.VideoPath) + ": " + error);
            DiscardAll();
            return OutputStatus;
        }
        VideoPicture = Emulated::FitPicture(Chosen.Width, Chosen.Height);
        VideoScaler.Resize(VideoPicture.Width, VideoPicture.Height, PictureSeams());
        PacedVideo.Fps = settings.FramesPerSecond;
        PacedVideo.Put = [](const uint32_t* frame, uint64_t number) { return TheRun.PutVideoFrame(frame, number); };
    }
    if (!Chosen.FramesDir.empty()) {
        std::string named;
        if (!PrepareFrames(named, error)) {
            Complain("cannot write " + Capture::Quoted(named) + ": " + error);
            DiscardAll();
            return OutputStatus;
        }
        FrameScaler.Resize(FrameWidth, FrameHeight, PictureSeams());
        // Half the processors, up to four in all, make the animation's
        // pieces, half the PNGs: on four, the capture runs at about 1.5 times
        // real time. More workers would each add an encoder's 25 MB for
        // little more speed.
        const int cpus = std::min(4, CpusToUse());
        Capture::FramePipeline::Workers workers;
        workers.Animation = std::max(1, cpus / 2);
        workers.Pngs = std::max(1, cpus - workers.Animation);
        workers.PieceFrames = 16;
        Frames = new Capture::FramePipeline(FramesTemporary, FrameWidth, FrameHeight, workers,
                                            AnimationFile.Descriptor());
        PacedFrames.Fps = static_cast<int>(Chosen.Fps);
        PacedFrames.Put = [](const uint32_t* frame, uint64_t number) { return TheRun.PutFrame(frame, number); };
    }

    Emulated::Shown().Choose(Chosen.Gentle ? Emulated::View::Gentle : Emulated::View::Full);
    Emulated::Script script;
    script.Time = Chosen.Time;
    // The poll runs once after each sweep, so the keystroke that arrives just
    // before poll N is first reported after sweep N. Frames alone end the run
    // by time instead.
    script.KeyAtPoll = Chosen.Seconds == 0 || Chosen.SweepsGiven ? Chosen.Sweeps : 0;
    script.OnColourEntry = [](int16_t index, int16_t red, int16_t green, int16_t blue) {
        TheRun.OnColourEntry(index, red, green, blue);
    };
    script.OnKeyFound = [] { TheRun.OnKeyFound(); };
    script.BeforeExit = [](uint8_t status) { TheRun.Finish(status); };
    Emulated::UseScript(script);
    RunMorventil();
}

}  // namespace

int main(int argc, char** argv) { return TheRun.Main(argc, argv); }
