#include "capture/command_line.h"

#include <dirent.h>

#include <array>
#include <vector>

#include "capture/frames_folder.h"
#include "capture/options.h"
#include "capture/output.h"
#include "capture/quoted.h"

namespace Capture {

namespace {

constexpr double MostSeconds = 600;
constexpr uint32_t MostFps = 240;
constexpr int LeastSide = 16, MostSide = 4096;  // of --size

}  // namespace

const char* const Usage =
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

std::optional<std::string> ReadCommandLine(int argc, char** argv, Settings& chosen) {
    const std::array<Option, 14> options = {{
        {"--time", "HH:MM:SS.hh", true,
         [&chosen](std::string_view v) {
             const auto time = ParseTimeOfDay(v);
             if (time) chosen.Time = *time;
             return time.has_value();
         }},
        {"--sweeps", "a count of 1 or more", false,
         [&chosen](std::string_view v) {
             const auto count = ParseCount(v);
             if (count) chosen.Sweeps = *count;
             chosen.SweepsGiven = true;
             return count.has_value();
         }},
        {"--log", "FILE", false, IntoPath(chosen.LogPath)},
        {"--png", "FILE", false, IntoPath(chosen.PngPath)},
        {"--frames", "DIR", false, IntoPath(chosen.FramesDir)},
        {"--seconds", "seconds above 0, at most 600", false,
         [&chosen](std::string_view v) {
             const auto seconds = ParseSeconds(v, MostSeconds);
             if (seconds) chosen.Seconds = *seconds;
             return seconds.has_value();
         }},
        {"--video", "FILE", false, IntoPath(chosen.VideoPath)},
        {"--fps", "a whole number from 1 to 240", false,
         [&chosen](std::string_view v) {
             const auto fps = ParseCount(v);
             if (fps && *fps <= MostFps) chosen.Fps = *fps;
             return chosen.Fps != 0;
         }},
        {"--size", "WxH, even numbers from 16 to 4096", false,
         [&chosen](std::string_view v) {
             const size_t x = v.find('x');
             if (x == v.npos) return false;
             const auto width = ParseCount(v.substr(0, x)), height = ParseCount(v.substr(x + 1));
             const auto fits = [](std::optional<uint32_t> side) {
                 return side && *side >= LeastSide && *side <= MostSide && *side % 2 == 0;
             };
             if (!fits(width) || !fits(height)) return false;
             chosen.Width = static_cast<int>(*width);
             chosen.Height = static_cast<int>(*height);
             return chosen.SizeGiven = true;
         }},
        {"--codec", "vp9 or h264", false,
         [&chosen](std::string_view v) {
             chosen.Codec = CodecNamed(v);
             return chosen.Codec.has_value();
         }},
        {"--crf", "a whole number from 0 to 63", false,
         [&chosen](std::string_view v) {
             const auto crf = ParseWhole(v, 0, 63);
             if (crf) chosen.Crf = static_cast<int>(*crf);
             return crf.has_value();
         }},
        {"--gentle", "", false, [&chosen](std::string_view) { return chosen.Gentle = true; }},
        {"--help", "", false, [&chosen](std::string_view) { return chosen.Help = true; }, true},
        {"--version", "", false, [&chosen](std::string_view) { return chosen.Version = true; }, true},
    }};
    return ParseOptions(argc, argv, options);
}

std::optional<std::string> NamedTwice(const Settings& chosen) {
    struct Named {
        const char* Option;
        const std::string& Path;
    };
    // The folder last: the files before it are those it may hold.
    const Named outputs[] = {{"--log", chosen.LogPath},
                             {"--png", chosen.PngPath},
                             {"--video", chosen.VideoPath},
                             {"--frames", chosen.FramesDir}};
    constexpr size_t Files = 3;
    for (size_t a = 0; a <= Files; ++a)
        for (size_t b = a + 1; b <= Files; ++b)
            if (!outputs[a].Path.empty() && !outputs[b].Path.empty() &&
                IdentityOf(outputs[a].Path) == IdentityOf(outputs[b].Path))
                return outputs[a].Path == outputs[b].Path
                           ? std::string(outputs[a].Option) + " and " + outputs[b].Option + " name the same file " +
                                 InQuotes(outputs[a].Path)
                           : std::string(outputs[a].Option) + " " + InQuotes(outputs[a].Path) + " and " +
                                 outputs[b].Option + " " + InQuotes(outputs[b].Path) + " are the same file";
    if (chosen.FramesDir.empty()) return std::nullopt;
    // A file that --frames writes: by its name in the folder, or, for one
    // that is there already, under another name (a hard link, standard output).
    const std::string folder = CanonicalPath(FollowLinks(chosen.FramesDir));
    std::vector<FileIdentity> inFolder;
    if (DIR* listing = opendir(chosen.FramesDir.c_str())) {
        while (const dirent* entry = readdir(listing))
            if (FramesWriteThis(entry->d_name)) inFolder.push_back(IdentityOf(chosen.FramesDir + "/" + entry->d_name));
        closedir(listing);
    }
    for (size_t a = 0; a < Files; ++a) {
        const std::string& path = outputs[a].Path;
        if (path.empty()) continue;
        const std::string resolved = path == "-" ? "" : CanonicalPath(FollowLinks(path));
        const size_t slash = resolved.rfind('/');
        bool clash = slash != std::string::npos && resolved.substr(0, slash == 0 ? 1 : slash) == folder &&
                     FramesWriteThis(resolved.substr(slash + 1));
        const FileIdentity identity = IdentityOf(path);
        for (const FileIdentity& other : inFolder) clash = clash || (identity.Exists && identity == other);
        if (clash) return std::string(outputs[a].Option) + " names a file that --frames writes: " + InQuotes(path);
    }
    return std::nullopt;
}

std::optional<std::string> VideoFault(Settings& chosen) {
    const bool recording = !chosen.FramesDir.empty() || !chosen.VideoPath.empty();
    if (recording != (chosen.Seconds != 0))
        return recording ? std::string(chosen.FramesDir.empty() ? "--video" : "--frames") +
                               " needs --seconds (seconds above 0, at most 600)"
                         : "--seconds needs --frames (DIR) or --video (FILE)";
    if (chosen.Fps != 0 && !recording) return "--fps needs --frames (DIR) or --video (FILE)";
    if (chosen.VideoPath.empty()) {
        if (chosen.SizeGiven) return "--size needs --video (FILE)";
        if (chosen.Codec) return "--codec needs --video (FILE)";
        if (chosen.Crf >= 0) return "--crf needs --video (FILE)";
        return std::nullopt;
    }
    const auto container = ContainerFor(chosen.VideoPath);
    if (!container) return "--video: " + InQuotes(chosen.VideoPath) + " must end in .webm, .mp4 or .mkv";
    if (!chosen.Codec) chosen.Codec = container->Usual;
    if (*chosen.Codec == VideoCodec::Vp9 ? !container->HoldsVp9 : !container->HoldsH264)
        return std::string("--codec ") + NameOf(*chosen.Codec) + " does not go in " + InQuotes(chosen.VideoPath) +
               " (" + NameOf(container->Usual) + " does)";
    if (chosen.Crf > MostCrf(*chosen.Codec))
        return "--crf: " + std::to_string(chosen.Crf) + " is beyond " + std::to_string(MostCrf(*chosen.Codec)) +
               ", the most for " + NameOf(*chosen.Codec);
    return std::nullopt;
}

}  // namespace Capture
