// The capture tool's video and paced frames, and the flash tool reading
// them back, as a user runs them; the files checked with Debian's ffprobe
// and ffmpeg (the tests that need them are skipped where they are missing).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "capture/frame_pace.h"
#include "platform/emulated/vga.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

constexpr const char* Time = "13:45:30.25";

struct Outcome {
    int Status = -1;  // exit status, or -1 when the child did not exit
    std::string Output, Errors;
};

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

bool Have(const char* tool) { return access(tool, X_OK) == 0; }
constexpr const char* Ffprobe = "/usr/bin/ffprobe";
constexpr const char* Ffmpeg = "/usr/bin/ffmpeg";
constexpr const char* Prlimit = "/usr/bin/prlimit";

class Video : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "video-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string In(const std::string& name) const { return (Dir / name).string(); }

    // Starts program with these words, "{dir}" standing for the test's own
    // directory; standard output and standard error go to files beside it.
    pid_t Start(const char* program, const std::string& line) {
        std::vector<std::string> args = Words(line);
        for (std::string& arg : args)
            for (size_t at; (at = arg.find("{dir}")) != std::string::npos;) arg.replace(at, 5, Dir.string());
        std::vector<char*> argv = {const_cast<char*>(program)};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (Dir.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, (Dir.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t child = -1;
        EXPECT_EQ(posix_spawn(&child, program, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }
    // Waits until the child has written to a file of its own in the test's
    // folder (one of its hidden temporaries, before they are put in place):
    // the run is under way. False when it ends first or a minute passes.
    bool AwaitWriting(pid_t child) {
        const std::string fds = "/proc/" + std::to_string(child) + "/fd";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            std::error_code error;
            for (const auto& fd : fs::directory_iterator(fds, error)) {
                std::error_code unread;
                const fs::path target = fs::read_symlink(fd.path(), unread);
                const std::string name = target.filename().string();
                struct stat file {};
                if (!unread && target.parent_path() == Dir && (name[0] == '#' || name.starts_with(".morventil")) &&
                    stat(fd.path().c_str(), &file) == 0 && file.st_size > 0)
                    return true;
            }
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == child)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The child's outcome once it has ended; one still running after the
    // seconds given has hung, and is killed.
    Outcome Wait(pid_t child, int seconds = 300) {
        Outcome outcome;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        pid_t ended;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "still running after " << seconds << " s: killed";
                kill(child, SIGKILL);
                ended = waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == child && WIFEXITED(status)) outcome.Status = WEXITSTATUS(status);
        outcome.Output = Contents(Dir.string() + ".out");
        outcome.Errors = Contents(Dir.string() + ".err");
        fs::remove(Dir.string() + ".out");
        fs::remove(Dir.string() + ".err");
        return outcome;
    }
    Outcome Capture(const std::string& line) {
        return Wait(Start(CAPTURE_TOOL, "--time " + std::string(Time) + " " + line));
    }
    Outcome Flash(const std::string& line) { return Wait(Start(FLASH_TOOL, line)); }

    // ffprobe's "key=value" lines for the file's video stream and format.
    std::map<std::string, std::string> Probe(const std::string& file) {
        const Outcome probe = Wait(
            Start(Ffprobe,
                  "-v error -count_packets -select_streams v:0 -show_entries "
                  "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_packets,color_range,"
                  "color_space,color_primaries:format=duration -of default=nw=1 " +
                      file));
        EXPECT_EQ(probe.Status, 0) << probe.Errors;
        std::map<std::string, std::string> found;
        std::istringstream lines(probe.Output);
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find('='); at != std::string::npos)
                found[line.substr(0, at)] = line.substr(at + 1);
        return found;
    }

    // Frame k of a video or picture, decoded by ffmpeg as 8-bit RGB (raw: a
    // PNG from ffmpeg would carry the stream's transfer as a gamma, which a
    // PNG reader applies).
    std::string Rgb(const std::string& file, int k) {
        const Outcome decode = Wait(Start(Ffmpeg, "-v error -y -i " + file + " -vf select=eq(n\\," + std::to_string(k) +
                                                      ") -frames:v 1 -f rawvideo -pix_fmt rgb24 {dir}/decoded"));
        EXPECT_EQ(decode.Status, 0) << decode.Errors;
        return Contents(In("decoded"));
    }

    fs::path Dir;
};

// Everything in a folder, each file with its size and a hash of its bytes
// (a video's bytes would flood a failure's message).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string bytes = entry.is_regular_file() ? Contents(entry.path()) : "";
        entries[entry.path().string()] = std::to_string(bytes.size()) + " bytes, hash " +
                                         std::to_string(std::hash<std::string>()(bytes));
    }
    return entries;
}

TEST(FramePace, FrameKStandsAtKOverNAfterTenMinutes) {
    constexpr uint64_t Second = Emulated::DotsPerSecond;
    struct Case {
        uint64_t Dots;
        int Fps;
        uint64_t Frames;  // whose instants come before
    };
    const Case cases[] = {
        {0, 60, 0},
        {1, 60, 1},                 // frame 0 stands at 0
        {Second / 60, 60, 1},       // frame 1 stands at 1/60 s exactly, not before it
        {Second / 60 + 1, 60, 2},   //
        {600 * Second, 60, 36000},  // ten minutes: 0 to 35999
        {600 * Second + 1, 60, 36001},
        {600 * Second, 240, 144000},
        {600 * Second - 1, 7, 4200},  // a rate that does not divide the clock's
        {600 * Second, 1, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Dots) + " dots at " + std::to_string(c.Fps));
        EXPECT_EQ(Capture::PacedFramesBefore(c.Dots, c.Fps, Second), c.Frames);
    }
    EXPECT_EQ(Capture::PacedFramesIn(5, 60), 300u);
    EXPECT_EQ(Capture::PacedFramesIn(0.05, 60), 3u);  // 3.0000000000000004
    EXPECT_EQ(Capture::PacedFramesIn(0.01, 60), 1u);
    EXPECT_EQ(Capture::PacedFramesIn(600, 240), 144000u);
}

TEST_F(Video, BadVideoOptionsAreRefusedWithOneLineAndNothingWritten) {
    std::ofstream(In("old.webm")) << "old";
    const auto before = Snapshot(Dir);
    struct Case {
        std::string Args;
        std::string Named;
    };
    const std::string video = "--video {dir}/v.webm --seconds 1 ";
    const Case cases[] = {
        {"--video {dir}/v.avi --seconds 1", "v.avi"},
        {"--video {dir}/webm --seconds 1", "webm"},
        {"--video - --seconds 1", "--video"},
        {"--video {dir}/old.webm", "--seconds"},
        {video + "--fps 0", "--fps"},
        {video + "--fps 241", "--fps"},
        {video + "--fps 29.97", "--fps"},
        {"--log {dir}/log --fps 30", "--fps"},
        {video + "--size 1281x960", "--size"},
        {video + "--size 1280x", "--size"},
        {video + "--size 14x10", "--size"},
        {video + "--size 4098x3072", "--size"},
        {"--log {dir}/log --size 640x480", "--size"},
        {video + "--codec h264", "h264"},
        {"--video {dir}/v.mp4 --seconds 1 --codec vp9", "vp9"},
        {video + "--codec av1", "--codec"},
        {"--video {dir}/v.mp4 --seconds 1 --crf 52", "--crf"},
        {video + "--crf 64", "--crf"},
        {"--video {dir}/v.webm --seconds 1 --log {dir}/v.webm", "v.webm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        const Outcome outcome = Capture(c.Args);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1) << outcome.Errors;
        EXPECT_NE(outcome.Errors.find(c.Named), std::string::npos) << outcome.Errors;
        EXPECT_EQ(Snapshot(Dir), before);
    }
}

TEST_F(Video, FfprobeSeesTheCodecRateAndFramesAsked) {
    if (!Have(Ffprobe)) GTEST_SKIP() << "no ffprobe here (Debian's ffmpeg)";
    struct Case {
        std::string Args, File;
        std::map<std::string, std::string> Expected;
    };
    const std::map<std::string, std::string> bt709 = {
        {"pix_fmt", "yuv420p"}, {"color_range", "tv"}, {"color_space", "bt709"}, {"color_primaries", "bt709"}};
    const Case cases[] = {
        {"--fps 60 --seconds 5",
         "v.webm",
         {{"codec_name", "vp9"},
          {"nb_read_packets", "300"},
          {"r_frame_rate", "60/1"},
          {"duration", "5.000000"},
          {"width", "1280"},
          {"height", "960"}}},
        {"--seconds 1 --size 640x480", "v.mp4", {{"codec_name", "h264"}, {"nb_read_packets", "60"}}},
        {"--fps 30 --seconds 5 --size 320x240", "v.webm", {{"nb_read_packets", "150"}, {"r_frame_rate", "30/1"}}},
        {"--codec h264 --fps 24 --seconds 0.5 --size 400x240",
         "v.mkv",
         {{"codec_name", "h264"}, {"nb_read_packets", "12"}, {"width", "400"}, {"height", "240"}}},
        // The last instants come after the last beam frame in time.
        {"--fps 240 --seconds 0.095 --size 64x48", "v.mkv", {{"codec_name", "vp9"}, {"nb_read_packets", "23"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File + " " + c.Args);
        const Outcome outcome = Capture("--video {dir}/" + c.File + " " + c.Args);
        ASSERT_EQ(outcome.Status, 0) << outcome.Errors;
        // Nothing but the full effect's warning.
        EXPECT_TRUE(outcome.Errors.starts_with("morventil-capture: warning: ")) << outcome.Errors;
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1) << outcome.Errors;
        std::map<std::string, std::string> found = Probe(In(c.File));
        std::map<std::string, std::string> expected = bt709;
        expected.insert(c.Expected.begin(), c.Expected.end());
        for (const auto& [key, value] : expected) EXPECT_EQ(found[key], value) << key;
        if (c.File.ends_with(".mp4")) {
            // faststart: the index before the pictures.
            const std::string bytes = Contents(In(c.File));
            EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
        }
        fs::remove(In(c.File));
    }
}

int PngsIn(const fs::path& folder) {
    int pngs = 0;
    for (const auto& entry : fs::directory_iterator(folder)) pngs += entry.path().extension() == ".png";
    return pngs;
}

// One run makes the paced PNGs, the log and a video of the same size; the
// video's frames, decoded by ffmpeg as its stream is tagged, show the PNGs'
// colours but for the loss of the encoding and of the colours' halved
// resolution at the bars' edges.
TEST_F(Video, PacedFramesAndTheVideoInOneRunShowTheSameColours) {
    for (const std::string file : {"v.mp4", "v.webm"}) {
        SCOPED_TRACE(file);
        const Outcome outcome = Capture(
            "--frames {dir}/f --fps 30 --seconds 2 --log {dir}/log --size 640x480 --video {dir}/" + file);
        ASSERT_EQ(outcome.Status, 0) << outcome.Errors;
        EXPECT_EQ(PngsIn(In("f")), 60);
        EXPECT_GT(fs::file_size(In("log")), 1000u);
        if (!Have(Ffmpeg)) GTEST_SKIP() << "no ffmpeg here to decode the video";
        for (const int k : {5, 30, 59}) {
            SCOPED_TRACE("frame " + std::to_string(k));
            char name[32];
            snprintf(name, sizeof name, "f/frame-%05d.png", k + 1);
            const std::string png = Rgb(In(name), 0), decoded = Rgb(In(file), k);
            ASSERT_EQ(png.size(), 640u * 480 * 3);
            ASSERT_EQ(decoded.size(), png.size());
            double sum = 0;
            size_t far = 0;  // pixels where a component is more than 24 off, at edges: 3 % measured
            for (size_t p = 0; p < png.size(); p += 3) {
                int most = 0;
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(static_cast<uint8_t>(png[p + c]) - static_cast<uint8_t>(decoded[p + c]));
                    sum += d;
                    most = std::max(most, d);
                }
                far += most > 24;
            }
            const double mean = sum / static_cast<double>(png.size());
            const double farShare = static_cast<double>(far) / static_cast<double>(png.size() / 3);
            RecordProperty("mean_" + file + "_" + std::to_string(k), std::to_string(mean));
            EXPECT_LE(mean, 4.0) << "mean difference of a component, of 255";  // 2.5 to 3 measured
            EXPECT_LE(farShare, 0.05) << "share of pixels more than 24 off";
        }
        fs::remove_all(In("f"));
    }
}

// The numbers each "... flashes ...: N in the worst second" line gives.
std::vector<int> FlashCounts(const std::string& report) {
    std::vector<int> counts;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(": ");
        if (line.find("flashes") != std::string::npos && line.ends_with(" in the worst second") && at != line.npos)
            counts.push_back(std::stoi(line.substr(at + 2)));
    }
    return counts;
}

TEST_F(Video, TheFlashToolHoldsAGentleVideoToTheLimitsAndFindsTheStrobeInAFullOne) {
    struct Case {
        std::string Capture, Measure;
        bool Gentle;
        std::string Frames;  // the flash tool's count
    };
    const Case cases[] = {
        {"--gentle --seconds 12 --video {dir}/v.mp4 --size 640x480", "--video {dir}/v.mp4", true, "frames: 720 "},
        {"--gentle --seconds 6 --video {dir}/v.webm --fps 30 --size 320x240", "--video {dir}/v.webm", true,
         "frames: 180 "},
        {"--seconds 2 --video {dir}/v.webm --size 320x240", "--video {dir}/v.webm", false, "frames: 120 "},
        {"--seconds 2 --frames {dir}/f --fps 50", "--frames {dir}/f --fps 50", false, "frames: 100 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Capture);
        ASSERT_EQ(Capture(c.Capture).Status, 0);
        const Outcome measured = Flash(c.Measure);
        EXPECT_EQ(measured.Errors, "");
        EXPECT_NE(measured.Output.find(c.Frames), std::string::npos) << measured.Output;
        const std::vector<int> counts = FlashCounts(measured.Output);
        ASSERT_GE(counts.size(), 2u) << measured.Output;
        if (c.Gentle) {
            EXPECT_EQ(measured.Status, 0);
            for (const int count : counts) EXPECT_LE(count, 3) << measured.Output;
        } else {
            EXPECT_GT(counts.front(), 3) << "general flashes\n" << measured.Output;
        }
    }
    // What it cannot read is said in one line.
    std::ofstream(In("not.webm")) << "not a video";
    for (const std::string args : {"--video {dir}/not.webm", "--video {dir}/missing.mp4", "--frames {dir}"}) {
        SCOPED_TRACE(args);
        const Outcome bad = Flash(args);
        EXPECT_EQ(bad.Status, 4);
        EXPECT_EQ(std::count(bad.Errors.begin(), bad.Errors.end(), '\n'), 1) << bad.Errors;
        EXPECT_EQ(bad.Output, "");
    }
    for (const std::string args : {"--video {dir}/v.webm --time 13:45:30.25", "--video {dir}/v.webm --fps 30",
                                   "--video {dir}/v.webm --gentle", "--frames {dir}/f --video {dir}/v.webm"}) {
        SCOPED_TRACE(args);
        const Outcome bad = Flash(args);
        EXPECT_EQ(bad.Status, 2);
        EXPECT_EQ(std::count(bad.Errors.begin(), bad.Errors.end(), '\n'), 1) << bad.Errors;
    }
}

// Videos made by ffmpeg for the flash tool, small and quick: a picture of
// size S, F frames a second for D seconds, from the lavfi source given,
// encoded as the file's extension asks, then what was asked of the file.
struct Made {
    std::string File, Source, Encoding;
};

class FlashTool : public Video {
protected:
    void Make(const Made& made) {
        const Outcome outcome = Wait(
            Start(Ffmpeg, "-v error -y -f lavfi -i " + made.Source + " " + made.Encoding + " {dir}/" + made.File));
        ASSERT_EQ(outcome.Status, 0) << made.Source << "\n" << outcome.Errors;
    }
    // The flash tool reading the file on standard input, through a pipe.
    Outcome FlashPiped(const std::string& file, const std::string& line) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
        posix_spawn_file_actions_addclose(&actions, ends[1]);
        posix_spawn_file_actions_addopen(&actions, 1, (Dir.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, (Dir.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<std::string> args = Words(line);
        std::vector<char*> argv = {const_cast<char*>(FLASH_TOOL)};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t child = -1;
        EXPECT_EQ(posix_spawn(&child, FLASH_TOOL, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        const std::string bytes = Contents(In(file));
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(ends[1]);
        return Wait(child);
    }
};

// The numbers each "... flashes ...: N in the worst second" line gives.
std::vector<int> FlashCounts(const std::string& report);

// A PNG of a signature, a header claiming width x height pixels (8-bit RGB),
// the start of its data and the end: what a reader sees before it allocates.
std::string PngClaiming(uint32_t width, uint32_t height) {
    const auto big = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    const auto chunk = [&](const std::string& type, const std::string& data) {
        uint32_t crc = 0xFFFFFFFF;
        for (const char c : type + data) {
            crc ^= static_cast<uint8_t>(c);
            for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320 : crc >> 1;
        }
        return big(static_cast<uint32_t>(data.size())) + type + data + big(~crc);
    };
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", big(width) + big(height) + std::string("\x08\x02\0\0\0", 5)) +
           chunk("IDAT", std::string(16, 'x')) + chunk("IEND", "");
}

// Each frame measured at the time it is shown: a strobe in a video that keeps
// only the frames that change (as screen recorders make them) fails as the
// same video at a steady rate does, and a slow video is measured at its own
// rate, from a file or from a pipe.
TEST_F(FlashTool, MeasuresEachFrameAtTheTimeItIsShown) {
    if (!Have(Ffmpeg)) GTEST_SKIP() << "no ffmpeg here (Debian's) to make the videos";
    // 600 black frames, 60 white and black by turns, 60 black, at 60 a second.
    const std::string strobe =
        "color=black:s=160x120:r=60:d=12,geq=lum=if(between(N\\,600\\,659)*mod(N\\,2)\\,"
        "255\\,0):cb=128:cr=128";
    Make({"cfr.mp4", strobe, "-c:v libx264 -pix_fmt yuv420p"});
    const Outcome decimate = Wait(
        Start(Ffmpeg, "-v error -y -i {dir}/cfr.mp4 -vf mpdecimate -fps_mode vfr -c:v libx264 {dir}/vfr.mp4"));
    ASSERT_EQ(decimate.Status, 0) << decimate.Errors;
    Make({"slow.mp4", "color=white:s=64x48:r=0.5:d=10", "-c:v libx264 -pix_fmt yuv420p"});
    struct Case {
        std::string File;
        bool Piped;
        int Status, General;
        std::string Frames;
    };
    const Case cases[] = {
        {"cfr.mp4", false, 1, 30, "frames: 720 (12 s, "},
        {"vfr.mp4", false, 1, 30, "frames: 61 "},
        {"vfr.mp4", true, 1, 30, "frames: 61 "},
        {"slow.mp4", false, 0, 0, "frames: 5 (10 s, 0.500 a second)"},
        {"slow.mp4", true, 0, 0, "frames: 5 (10 s, 0.500 a second)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File + (c.Piped ? " on standard input" : ""));
        const Outcome measured = c.Piped ? FlashPiped(c.File, "--video -") : Flash("--video {dir}/" + c.File);
        EXPECT_EQ(measured.Status, c.Status) << measured.Errors;
        EXPECT_EQ(measured.Errors, "");
        EXPECT_NE(measured.Output.find(c.Frames), std::string::npos) << measured.Output;
        const std::vector<int> counts = FlashCounts(measured.Output);
        ASSERT_FALSE(counts.empty()) << measured.Output;
        EXPECT_EQ(counts.front(), c.General) << "general flashes\n" << measured.Output;
    }
}

// What cannot be measured whole is not measured in part: the tool says what
// is wrong in one line and exits with 4, and never waits on a FIFO.
TEST_F(FlashTool, WhatCannotBeReadWholeIsRefusedWithOneLine) {
    if (!Have(Ffmpeg)) GTEST_SKIP() << "no ffmpeg here (Debian's) to make the videos";
    const std::string picture = "testsrc=s=640x480:r=30:d=3";
    Make({"whole.webm", picture, "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 10 -b:v 0"});
    Make({"whole.mp4", picture, "-c:v libx264 -crf 5 -pix_fmt yuv420p -movflags +faststart"});
    const std::string webm = Contents(In("whole.webm")), mp4 = Contents(In("whole.mp4"));
    ASSERT_GT(webm.size(), 60000u);
    std::ofstream(In("cut.webm"), std::ios::binary) << webm.substr(0, webm.size() / 2);
    // 200 bytes of noise in the middle.
    const auto damage = [](std::string bytes) {
        uint32_t noise = 1;
        for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 200; ++at) {
            noise = noise * 1103515245 + 12345;
            bytes[at] = static_cast<char>(noise >> 16);
        }
        return bytes;
    };
    std::ofstream(In("damaged.webm"), std::ios::binary) << damage(webm);
    std::ofstream(In("damaged.mp4"), std::ios::binary) << damage(mp4);
    // Frames with one that is not what it says: a PNG claiming 100000 x
    // 100000 pixels, and a FIFO.
    fs::create_directory(In("huge"));
    fs::create_directory(In("fifo"));
    ASSERT_EQ(Wait(Start(Ffmpeg, "-v error -f lavfi -i testsrc=s=64x48:r=10:d=0.3 {dir}/huge/frame-%05d.png")).Status,
              0);
    fs::copy(In("huge"), In("fifo"));
    std::ofstream(In("huge/frame-00002.png"), std::ios::binary) << PngClaiming(100000, 100000);
    fs::remove(In("fifo/frame-00002.png"));
    ASSERT_EQ(mkfifo(In("fifo/frame-00002.png").c_str(), 0600), 0);
    struct Case {
        std::string Args, Said;
    };
    const Case cases[] = {
        {"--video {dir}/cut.webm", "cut.webm: it ends after 1."},
        {"--video {dir}/cut.webm", " of the 3.00 s its container gives: the rest is missing"},
        {"--video {dir}/damaged.webm", "damaged.webm: a frame cannot be decoded after 1."},
        {"--video {dir}/damaged.mp4", "damaged.mp4: it is damaged after "},
        {"--video {dir}/damaged.mp4", " of the 3.00 s its container gives: "},
        {"--frames {dir}/huge", "frame-00002.png: 100000 x 100000 pixels, more than 8192 either way"},
        {"--frames {dir}/fifo", "frame-00002.png: not a regular file"},
        {"--video {dir}/huge", "huge: it is a folder"},
        {"--frames {dir}/whole.webm", "whole.webm: it is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        const Outcome bad = Wait(Start(FLASH_TOOL, c.Args), 60);
        EXPECT_EQ(bad.Status, 4);
        EXPECT_EQ(std::count(bad.Errors.begin(), bad.Errors.end(), '\n'), 1) << bad.Errors;
        EXPECT_NE(bad.Errors.find(c.Said), std::string::npos) << bad.Errors;
        EXPECT_EQ(bad.Output, "");
    }
    // Whole, the same files are measured.
    for (const std::string file : {"whole.webm", "whole.mp4"}) {
        const Outcome good = Flash("--video {dir}/" + file);
        EXPECT_EQ(good.Status, 0) << good.Errors;
        EXPECT_NE(good.Output.find("frames: 90 (3 s, 30.000 a second)"), std::string::npos) << good.Output;
    }
}

// Each video is read back and measured once written. One of the gentle view
// that flashes more than the gentle view's 2 a second (here an encoder made
// to strobe, by a fault planted in the process) is not put in place, nor is
// anything else the run wrote: one line, exit status 4, every destination as
// it was.
TEST_F(Video, AGentleVideoThatFlashesOnceEncodedIsNotWrittenNorAnythingElse) {
    fs::create_directory(In("frames"));
    for (const char* name : {"v.webm", "v.mp4", "old.log", "old.png", "frames/frame-00001.png"})
        std::ofstream(In(name)) << "earlier " << name;
    const auto before = Snapshot(Dir);
    for (const std::string file : {"v.webm", "v.mp4"}) {
        SCOPED_TRACE(file);
        const Outcome outcome = Wait(Start("/usr/bin/env", "LD_PRELOAD=" PLANTED_STROBE
                                                           " ASAN_OPTIONS=verify_asan_link_order=0 " CAPTURE_TOOL
                                                           " --time 13:45:30.25 --gentle --seconds 1 --size 160x120"
                                                           " --log {dir}/old.log --png {dir}/old.png --frames "
                                                           "{dir}/frames --video {dir}/" +
                                                               file));
        EXPECT_EQ(outcome.Status, 4);
        EXPECT_EQ(outcome.Errors, "morventil-capture: " + In(file) +
                                      " flashes 9 times in a second by WCAG 2.2 (general flashes) once encoded, "
                                      "over the gentle view's 2: nothing written\n");
        EXPECT_EQ(Snapshot(Dir), before);
    }
}

// A video of the full effect says so: in its own metadata (the comment and
// the description that players and sites show), and in one line on the
// terminal as it is written. The gentle view's says nothing.
TEST_F(Video, AFullEffectVideoCarriesTheWarningInItsMetadataAndOnTheTerminal) {
    if (!Have(Ffprobe)) GTEST_SKIP() << "no ffprobe here (Debian's ffmpeg)";
    struct Case {
        std::string File;
        bool Gentle;
    };
    const Case cases[] = {{"v.webm", false}, {"v.mp4", false}, {"v.mkv", false}, {"g.webm", true}, {"g.mp4", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const Outcome outcome = Capture(std::string(c.Gentle ? "--gentle " : "") +
                                        "--seconds 1 --size 160x120 --video {dir}/" + c.File);
        ASSERT_EQ(outcome.Status, 0) << outcome.Errors;
        const Outcome tags = Wait(Start(Ffprobe,
                                        "-v error -show_entries format_tags=comment,description -of "
                                        "default=nw=1:nk=1 {dir}/" +
                                            c.File));
        if (c.Gentle) {
            EXPECT_EQ(outcome.Errors, "");
            EXPECT_EQ(tags.Output, "");
            continue;
        }
        const std::string note =
            "WARNING: flashing. Morventil's full effect: the picture flashes " MORVENTIL_FLASH_FIGURE
            ", far above the limit of 3 flashes in any second that WCAG 2.3.1 sets to protect "
            "people with photosensitive epilepsy. It can trigger seizures.\n";
        EXPECT_EQ(tags.Output, note + note) << "the comment and the description";
        EXPECT_TRUE(outcome.Errors.starts_with("morventil-capture: warning: " + In(c.File) +
                                               " shows the full effect: it flashes "))
            << outcome.Errors;
        EXPECT_NE(outcome.Errors.find(" times in a second by WCAG 2.2 (general flashes), far above the limit of 3"),
                  std::string::npos)
            << outcome.Errors;
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1) << outcome.Errors;
    }
}

// A run cut short mid-encode, or whose video cannot be written, leaves every
// destination as it was and nothing hidden beside them.
TEST_F(Video, AVideoIsPutInPlaceWithTheOtherOutputsOrNotAtAll) {
    std::ofstream(In("v.webm")) << "earlier video";
    std::ofstream(In("old.log")) << "earlier log";
    fs::create_symlink("/dev/full", In("full.mp4"));
    const auto before = Snapshot(Dir);

    const pid_t child = Start(CAPTURE_TOOL,
                              "--time 13:45:30.25 --seconds 600 --video {dir}/v.webm --log {dir}/old.log");
    EXPECT_TRUE(AwaitWriting(child)) << "the run never wrote";
    kill(child, SIGTERM);
    EXPECT_EQ(Wait(child).Status, 255);
    EXPECT_EQ(Snapshot(Dir), before);

    const Outcome full = Capture("--seconds 0.5 --size 64x48 --video {dir}/full.mp4 --log {dir}/old.log");
    EXPECT_EQ(full.Status, 3);
    EXPECT_NE(full.Errors.find("cannot write " + In("full.mp4") + ": "), std::string::npos) << full.Errors;
    EXPECT_EQ(Snapshot(Dir), before);

    // A write that fails while the video is encoded (a disk filling up: here
    // a limit on the size of a file) ends the run with the video named.
    if (!Have(Prlimit)) GTEST_SKIP() << "no prlimit here to limit a file's size";
    const Outcome large = Wait(Start(Prlimit, "--fsize=200000 " CAPTURE_TOOL " --time " + std::string(Time) +
                                                  " --seconds 2 --video {dir}/v.webm --png {dir}/new.png"));
    EXPECT_EQ(large.Status, 3);
    EXPECT_EQ(large.Errors, "morventil-capture: cannot write " + In("v.webm") + ": File too large\n");
    EXPECT_EQ(Snapshot(Dir), before);
}

}  // namespace
