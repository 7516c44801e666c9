// morventil-capture as a developer runs it: a child process with a command
// line, its exit status, its standard error and the files it leaves.
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Runs the capture tool as a child process and checks what it leaves: exit status, message on
// standard error, colour log and PNG. Run spawns the tool on a fresh temporary directory and
// returns an Outcome; ReadLog and ReadPng then turn the files left there into Write records and a
// Picture. The picture test joins the two, predicting pixels from the last logged values of an
// entry after Shown has cut them to 6 bits.
extern char** environ;

namespace {

struct Outcome {
    int Status = -1;  // exit status, or -1 when the child did not exit
    std::string Errors;
};

class CaptureTool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "capture-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern has to be writable and holds the real name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string In(const std::string& name) const { return (Dir / name).string(); }

    // Runs the tool with these arguments, "{dir}" in each standing for the
    // test's own empty directory; standard error goes to a file outside it.
    Outcome Run(std::vector<std::string> args) const {
        // The 5 is the length of {dir}. The search restarts after each replacement, so it ends
        // only if the directory's own path does not contain {dir}.
        for (std::string& arg : args)
            for (size_t at; (at = arg.find("{dir}")) != std::string::npos;)
                arg.replace(at, 5, Dir.string());
        // A sibling such as /tmp/capture-ab12cd.stderr, because tests check that Dir is still
        // empty after a failed run.
        const std::string errors = Dir.string() + ".stderr";
        std::vector<char*> argv{const_cast<char*>(CAPTURE_TOOL)};
        // These pointers lead into the strings of args, so the placeholders must be replaced
        // before this loop and args left alone until the spawn.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child;
        Outcome outcome;
        if (posix_spawn(&child, CAPTURE_TOOL, &actions, nullptr, argv.data(), environ) == 0) {
            int status;
            waitpid(child, &status, 0);
            // A child killed by a signal, like one that could not be spawned, leaves Status at -1,
            // which matches none of the expected statuses.
            if (WIFEXITED(status)) outcome.Status = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream in(errors);
        outcome.Errors.assign(std::istreambuf_iterator<char>(in), {});
        // TearDown removes Dir alone, so this file outside it has to go here.
        fs::remove(errors);
        return outcome;
    }

    fs::path Dir;
};

struct Write {
    int Index, Red, Green, Blue;
    bool operator==(const Write&) const = default;
};

// A file that cannot be opened gives an empty vector and no failure of its own, so a caller has to
// check the size. A malformed line is reported but still added, which keeps positions equal to
// line positions.
std::vector<Write> ReadLog(const std::string& path) {
    std::vector<Write> writes;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        Write w{};
        char rest;
        std::istringstream fields(line);
        EXPECT_TRUE((fields >> w.Index >> w.Red >> w.Green >> w.Blue) && !(fields >> rest))
            << "log line '" << line << "'";
        // Decimal numbers separated by single spaces, nothing else.
        EXPECT_EQ(line, std::to_string(w.Index) + " " + std::to_string(w.Red) + " " +
                            std::to_string(w.Green) + " " + std::to_string(w.Blue));
        writes.push_back(w);
    }
    return writes;
}

struct Picture {
    png_uint_32 Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    // Rows are packed without padding: in a picture 320 wide, (7, 4) starts at byte (4 * 320 + 7)
    // * 3 = 3861. Nothing checks the range, so x and y must lie inside the picture.
    std::array<int, 3> At(int x, int y) const {
        const uint8_t* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// libpng's simplified read takes two steps: begin reads the header and gives the size, finish
// decodes the pixels. If begin fails the Picture stays 0 by 0, so the caller asserts the size
// before it uses At.
Picture ReadPng(const std::string& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        ADD_FAILURE() << path << ": " << image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.Width = image.width;
    picture.Height = image.height;
    picture.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr) == 0)
        ADD_FAILURE() << path << ": " << image.message;
    return picture;
}

// What the screen shows of a component the program passed: its low 6 bits,
// widened to 8.
int Shown(int component) { return ((component & 63) * 255 + 31) / 63; }

TEST_F(CaptureTool, RejectsMalformedCommandLinesWithoutWritingAnything) {
    const std::string files = "--log {dir}/log.txt --png {dir}/screen.png";
    struct Case {
        std::string Args;
        std::string Named;  // what the message must name
    };
    // The sweep count 4294967296 is 2^32, one past the largest 32-bit number, and would be 0 if
    // cut to 32 bits.
    const Case cases[] = {
        {"", "--time"},
        {"--sweeps 3 " + files, "--time"},
        {"--time", "--time"},
        {"--time --sweeps 3", "--time"},
        {"--time 25:00:00.00 " + files, "--time"},
        {"--time 12:3:00.00 " + files, "--time"},
        {"--time 12:30:60.00 " + files, "--time"},
        {"--time 12:30:00.5 " + files, "--time"},
        {"--time 12:30:00,50 " + files, "--time"},
        {"--time 1a:30:00.00 " + files, "--time"},
        {"--time 13:45:30.25 --time 13:45:30.25 " + files, "--time"},
        {"--time 13:45:30.25 --sweeps 0 " + files, "--sweeps"},
        {"--time 13:45:30.25 --sweeps -3 " + files, "--sweeps"},
        {"--time 13:45:30.25 --sweeps 3x " + files, "--sweeps"},
        {"--time 13:45:30.25 --sweeps 4294967296 " + files, "--sweeps"},
        {"--time 13:45:30.25 --png {dir}/screen.png --log", "--log"},
        {"--time 13:45:30.25 --log --png {dir}/screen.png", "--log"},
        {"--time 13:45:30.25 --log {dir}/a --log {dir}/b", "--log"},
        {"--time 13:45:30.25 --frames {dir} " + files, "--frames"},
        {"--time 13:45:30.25 -t " + files, "-t"},
        {"--time 13:45:30.25 {dir}/stray " + files, "stray"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        std::vector<std::string> args;
        std::istringstream words(c.Args);
        for (std::string word; words >> word;) args.push_back(word);
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1)
            << outcome.Errors;
        EXPECT_TRUE(outcome.Errors.ends_with("\n")) << outcome.Errors;
        EXPECT_NE(outcome.Errors.find(c.Named), std::string::npos) << outcome.Errors;
        EXPECT_TRUE(fs::is_empty(Dir));
    }
}

TEST_F(CaptureTool, LogsEveryColourWriteOfTheSweeps) {
    const Outcome outcome =
        Run({"--time", "13:45:30.25", "--sweeps", "3", "--log", "{dir}/log.txt"});
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Errors, "");
    const std::vector<Write> writes = ReadLog(In("log.txt"));
    ASSERT_EQ(writes.size(), 63u);
    // All three sweeps from 13:45:30.25 run downwards: 95 first, 75 last.
    for (size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].Index, 95 - int(i % 21));
    // First and last write of each sweep. A write moves one component a step: green falls from
    // 2000 to 1999 at entry 95 and, 20 steps later, to 1979 at entry 75. In the second sweep red
    // rises from 2000, wraps to 0 and reaches 20; in the third blue does the same.
    const Write expected[3][2] = {
        {{95, 2000, 1999, 2000}, {75, 2000, 1979, 2000}},
        {{95, 0, 1979, 2000}, {75, 20, 1979, 2000}},
        {{95, 20, 1979, 0}, {75, 20, 1979, 20}},
    };
    for (int sweep = 0; sweep < 3; ++sweep) {
        SCOPED_TRACE("sweep " + std::to_string(sweep + 1));
        EXPECT_EQ(writes[21 * sweep], expected[sweep][0]);
        EXPECT_EQ(writes[21 * sweep + 20], expected[sweep][1]);
    }
}

TEST_F(CaptureTool, OneSweepWhenNoCountIsGiven) {
    const Outcome outcome = Run({"--time", "13:45:30.25", "--log", "{dir}/log.txt"});
    EXPECT_EQ(outcome.Status, 0);
    const std::vector<Write> writes = ReadLog(In("log.txt"));
    ASSERT_EQ(writes.size(), 21u);
    EXPECT_EQ(writes.back(), (Write{75, 2000, 1979, 2000}));
}

TEST_F(CaptureTool, PictureShowsTheScreenWhenTheKeyIsFound) {
    const Outcome outcome = Run({"--time", "13:45:30.25", "--sweeps", "3", "--log",
                                 "{dir}/log.txt", "--png", "{dir}/screen.png"});
    ASSERT_EQ(outcome.Status, 0);
    const Picture picture = ReadPng(In("screen.png"));
    ASSERT_EQ(picture.Width, 320u);
    ASSERT_EQ(picture.Height, 200u);

    // Each bar entry shows the last values the log gave it.
    std::array<int, 3> last[256] = {};
    // Later writes replace earlier ones, so after three sweeps entries 75 to 95 hold their values
    // from the third.
    for (const Write& w : ReadLog(In("log.txt")))
        last[w.Index & 255] = {Shown(w.Red), Shown(w.Green), Shown(w.Blue)};
    // Entry 75 last got (20, 1979, 20): 6-bit (20, 59, 20).
    EXPECT_EQ(last[75], (std::array<int, 3>{81, 239, 81}));

    struct Spot {
        int X, Y;
        int Entry;  // -1: black
        const char* What;
    };
    // Bar k, from 0 to 20, shows entry 75 + k and runs from (7k, 4k) to (319 - 7k, 199 - 4k). At
    // (93, 49) the column allows bar 93 / 7 = 13 but the row only 49 / 4 = 12, hence entry 87. Bar
    // 20 ends at x = 179, so (180, 119) is in bar 19.
    const Spot spots[] = {
        {0, 0, 75, "outermost frame, top-left corner"},
        {319, 199, 75, "outermost frame, bottom-right corner"},
        {7, 4, 76, "second bar's corner"},
        {6, 100, 75, "last column of the outer frame"},
        {145, 85, 95, "innermost square"},
        {179, 119, 95, "innermost square's bottom-right corner"},
        {180, 119, 94, "just right of the innermost square"},
        {91, 49, -1, "top-left of the title's M"},
        {93, 49, 87, "a clear pixel of the M's cell shows its bar"},
        {111, 147, -1, "top-left of the credit line's B"},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.What);
        const std::array<int, 3> expected =
            spot.Entry < 0 ? std::array<int, 3>{0, 0, 0} : last[spot.Entry];
        EXPECT_EQ(picture.At(spot.X, spot.Y), expected);
    }
}

TEST_F(CaptureTool, UnwritableOutputIsReportedByName) {
    // Run replaces {dir} here too. The test does not create the folder, so opening the file fails
    // for either option.
    const std::string missing = "{dir}/no-such-folder/out";
    for (const char* option : {"--log", "--png"}) {
        SCOPED_TRACE(option);
        const Outcome outcome = Run({"--time", "13:45:30.25", option, missing});
        EXPECT_EQ(outcome.Status, 3);
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1)
            << outcome.Errors;
        EXPECT_NE(outcome.Errors.find("no-such-folder/out"), std::string::npos) << outcome.Errors;
        EXPECT_TRUE(fs::is_empty(Dir));
    }
}

}  // namespace
