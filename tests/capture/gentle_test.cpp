// The gentle view as the tools see it: the flash tool's count on long runs
// of it, and the capture tool's log of the colour-table writes, which the
// view must leave as the full effect makes them.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Ran {
    int Status = -1;
    std::string Output;
};

Ran Tool(const std::string& command) {
    Ran run;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Output.append(buffer, got);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The number after "label" in the tool's output; -1 when it is not there.
double After(const std::string& output, const std::string& label) {
    const size_t at = output.find(label);
    return at == std::string::npos ? -1 : std::stod(output.substr(at + label.size()));
}

constexpr const char* Rules[] = {
    "general flashes: ", "red flashes by WCAG 2.2 (u'v'): ", "red flashes by ITU-R BT.1702 (saturated red): "};

// Every hour of the day, and the time of the pictures in the docs, 20 s from
// the first frame (the fade-in included): no shown pixel makes more than 3
// transitions in a second by any rule (at most 1 flash), every frame
// differs from the one before, and over every 10 s the colours change by far
// more than an eye tells apart.
class GentleViewAtEveryHour : public testing::TestWithParam<std::string> {};

TEST_P(GentleViewAtEveryHour, FlashesAtMostOnceInAnySecondByEachRuleAndStillMoves) {
    const Ran run = Tool(std::string(FLASH_TOOL) + " --gentle --seconds 20 --time " + GetParam());
    EXPECT_EQ(run.Status, 0) << run.Output;
    for (const char* rule : Rules) {
        EXPECT_LE(After(run.Output, rule), 1) << rule << "\n" << run.Output;
        EXPECT_GE(After(run.Output, rule), 0) << rule << "\n" << run.Output;
    }
    EXPECT_EQ(After(run.Output, "frames that repeat the one before: "), 0) << run.Output;
    EXPECT_GE(After(run.Output, ", least "), 10.0) << run.Output;
}

std::vector<std::string> Times() {
    std::vector<std::string> times;
    for (int hour = 0; hour < 24; ++hour) times.push_back((hour < 10 ? "0" : "") + std::to_string(hour) + ":00:00.00");
    times.push_back("13:45:30.25");
    return times;
}

INSTANTIATE_TEST_SUITE_P(Hours, GentleViewAtEveryHour, testing::ValuesIn(Times()),
                         [](const testing::TestParamInfo<std::string>& time) {
                             // 07:00:00.00 is At7, 13:45:30.25 At13_45_30_25.
                             std::string name = time.param.substr(0, 2);
                             if (name[0] == '0') name.erase(0, 1);
                             if (time.param.substr(2) != ":00:00.00")
                                 for (const char c : time.param.substr(2)) name += c == ':' || c == '.' ? '_' : c;
                             return "At" + name;
                         });

// Videos of the gentle view as the capture tool writes them, decoded and
// measured: at most 2 flashes in any second by each rule in each container,
// at rates from 24 to 60 frames a second, sizes from 640x480 to 1920x1080
// and qualities down to the lowest, from two times of day whose colours
// drift across the line of saturated red; letterboxed too, where the bars'
// black comes back from H.264 at a high CRF as a red of a code or two.
TEST(GentleView, VideosOfItFlashAtMostTwiceInAnySecondByEachRule) {
    const struct {
        const char* Time;
        const char* Options;
    } videos[] = {
        {"21:00:00.00", "--video {}.webm"},
        {"21:00:00.00", "--video {}.mp4 --fps 30 --size 640x480 --crf 51"},
        {"11:00:00.00", "--video {}.mp4 --fps 24 --size 1920x1080 --crf 40"},
        {"11:00:00.00", "--video {}.mkv --fps 24 --size 1920x1080 --crf 63"},
        {"21:00:00.00", "--video {}.mp4 --fps 60 --crf 40"},
        {"21:00:00.00", "--video {}.mp4 --fps 24 --size 1920x1080 --crf 51"},
        {"11:00:00.00", "--video {}.webm --fps 24 --size 640x480 --crf 63"},
    };
    char folder[] = "/tmp/gentle-videos-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    for (const auto& v : videos) {
        SCOPED_TRACE(std::string(v.Time) + " " + v.Options);
        std::string options = v.Options;
        options.replace(options.find("{}"), 2, std::string(folder) + "/v");
        const std::string file = options.substr(
            8, options.find(' ', 8) == std::string::npos ? std::string::npos : options.find(' ', 8) - 8);
        const Ran capture = Tool(std::string(CAPTURE_TOOL) + " --gentle --seconds 8 --time " + v.Time + " " + options);
        ASSERT_EQ(capture.Status, 0);
        const Ran measured = Tool(std::string(FLASH_TOOL) + " --video " + file);
        EXPECT_EQ(measured.Status, 0) << measured.Output;
        for (const char* rule : Rules) {
            EXPECT_LE(After(measured.Output, rule), 2) << rule << "\n" << measured.Output;
            EXPECT_GE(After(measured.Output, rule), 0) << rule << "\n" << measured.Output;
        }
        remove(file.c_str());
    }
    rmdir(folder);
}

TEST(GentleView, TheFlashToolFindsTheFullEffectsFlashesAndFailsIt) {
    const Ran full = Tool(std::string(FLASH_TOOL) + " --seconds 3 --time 13:45:30.25");
    EXPECT_GT(After(full.Output, "general flashes: "), 3) << full.Output;
    EXPECT_EQ(full.Status, 1) << full.Output;
}

TEST(GentleView, MakesTheSameColourTableWritesInTheSameOrder) {
    const std::string capture = std::string(CAPTURE_TOOL) + " --time 07:08:09.10 --sweeps 300 --log -";
    const Ran full = Tool(capture);
    const Ran gentle = Tool(capture + " --gentle");
    ASSERT_EQ(full.Status, 0);
    EXPECT_EQ(gentle.Status, 0);
    EXPECT_GT(full.Output.size(), 100000u);
    EXPECT_TRUE(full.Output == gentle.Output) << "the logs differ";
}

}  // namespace
