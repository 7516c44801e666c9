// The capture tool's video and paced frames, and the flash tool reading
// them back, as a user runs them; the files checked with Debian's ffprobe
// and ffmpeg (the tests that need them are skipped where they are missing).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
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
        EXPECT_EQ(outcome.Errors, "");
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

// A run cut short mid-encode, or whose video cannot be written, leaves every
// destination as it was and nothing hidden beside them.
TEST_F(Video, AVideoIsPutInPlaceWithTheOtherOutputsOrNotAtAll) {
    std::ofstream(In("v.webm")) << "earlier video";
    std::ofstream(In("old.log")) << "earlier log";
    fs::create_symlink("/dev/full", In("full.mp4"));
    const auto before = Snapshot(Dir);

    const pid_t child = Start(CAPTURE_TOOL,
                              "--time 13:45:30.25 --seconds 600 --video {dir}/v.webm --log {dir}/old.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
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
