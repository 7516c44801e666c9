// morventil-capture (and morventil-flash) as a developer runs them: a child
// process with a command line, its exit status, what it writes on standard
// output and standard error, and the files it leaves.
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

extern char** environ;

namespace {

struct Outcome {
    int Status = -1;  // exit status, or -1 when the child did not exit
    int Signal = 0;   // the signal that ended it, if one did
    std::string Output, Errors;
};

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a folder holds, all the way down: each entry with its kind and its
// contents (a link's target), to see that nothing in it changed.
std::map<std::string, std::string> Snapshot(const fs::path& folder, const std::string& within = "") {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = within + entry.path().filename().string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        else if (fs::is_fifo(status)) entries[name] = "fifo";
        else if (!fs::is_directory(status)) entries[name] = "file: " + Contents(entry.path());
        else {
            entries[name] = "folder";
            entries.merge(Snapshot(entry.path(), name + "/"));
        }
    }
    return entries;
}

// The words of a command line, split at spaces (only: a word may hold a
// line end).
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; std::getline(in, word, ' ');)
        if (!word.empty()) words.push_back(word);
    return words;
}

// How a tool is started.
struct Launch {
    bool ErrorsOnTerminal = false;
    bool OutputClosed = false;             // standard output closed
    bool OutputAppends = false;            // standard output opened to append to what its file holds
    bool Unprivileged = false;             // as the user nobody, when the tests run as root
    std::vector<std::string> Environment;  // added to the tests' own
    const char* Tool = CAPTURE_TOOL;
    std::string Apart;  // standard output and error to files of their own, named with this, for runs side by side
};

Launch OutputClosed() {
    Launch launch;
    launch.OutputClosed = true;
    return launch;
}
Launch OutputAppends() {
    Launch launch;
    launch.OutputAppends = true;
    return launch;
}

constexpr uid_t Nobody = 65534;
constexpr const char* Setpriv = "/usr/bin/setpriv";

class CaptureTool : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "capture-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override {
        fs::remove_all(Dir);
        fs::remove_all(Dir.string() + ".state");
    }

    std::string In(const std::string& name) const { return (Dir / name).string(); }
    // The text with "{dir}" standing for the test's own directory.
    std::string Expanded(std::string text) const {
        for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, Dir.string());
        return text;
    }

    // Starts a tool with these arguments, "{dir}" in each standing for the
    // test's own directory. Standard output and standard error go to files
    // outside it, or standard error to a terminal.
    pid_t Start(std::vector<std::string> args, bool errorsOnTerminal = false, const char* tool = CAPTURE_TOOL) {
        Launch launch;
        launch.ErrorsOnTerminal = errorsOnTerminal;
        launch.Tool = tool;
        return Start(std::move(args), launch);
    }
    pid_t Start(std::vector<std::string> args, const Launch& launch) {
        for (std::string& arg : args) arg = Expanded(arg);
        std::vector<char*> argv;
        const char* program = launch.Tool;
        std::string asNobody[] = {"--reuid=65534", "--regid=65534", "--clear-groups"};
        if (launch.Unprivileged && geteuid() == 0) {
            program = Setpriv;
            argv.push_back(const_cast<char*>(Setpriv));
            for (std::string& arg : asNobody) argv.push_back(arg.data());
        }
        argv.push_back(const_cast<char*>(launch.Tool));
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables(launch.Environment);
        // The records of the tool's placements, kept apart from the user's.
        variables.push_back("XDG_STATE_HOME=" + Dir.string() + ".state");
        for (char** variable = environ; *variable != nullptr; ++variable) variables.push_back(*variable);
        std::vector<char*> environment;
        for (std::string& variable : variables) environment.push_back(variable.data());
        environment.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (launch.OutputClosed) posix_spawn_file_actions_addclose(&actions, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, (Dir.string() + launch.Apart + ".stdout").c_str(),
                                             O_WRONLY | O_CREAT | (launch.OutputAppends ? O_APPEND : O_TRUNC), 0600);
        int terminal = -1;
        if (launch.ErrorsOnTerminal) {
            winsize size{};
            size.ws_col = 100;
            size.ws_row = 24;
            EXPECT_EQ(openpty(&Terminal, &terminal, nullptr, nullptr, &size), 0);
            posix_spawn_file_actions_adddup2(&actions, terminal, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, (Dir.string() + launch.Apart + ".stderr").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        pid_t child = -1;
        EXPECT_EQ(posix_spawn(&child, program, &actions, nullptr, argv.data(), environment.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (terminal >= 0) close(terminal);
        Apart[child] = launch.Apart;
        return child;
    }

    // The child's outcome, once it has ended; one that is still running
    // after the seconds given has hung, and is killed.
    Outcome Wait(pid_t child, int seconds = 120) {
        Outcome outcome;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        pid_t ended = 0;
        while (child > 0 && (ended = waitpid(child, &status, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "still running after " << seconds << " s: killed";
                kill(child, SIGKILL);
                ended = waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (ended == child && WIFEXITED(status)) outcome.Status = WEXITSTATUS(status);
        if (ended == child && WIFSIGNALED(status)) outcome.Signal = WTERMSIG(status);
        const std::string files = Dir.string() + Apart[child];
        Apart.erase(child);
        outcome.Output = Contents(files + ".stdout");
        fs::remove(files + ".stdout");
        if (Terminal >= 0) {
            outcome.Errors = std::move(OnTerminal);
            OnTerminal.clear();
            char buffer[4096];
            for (ssize_t n; (n = read(Terminal, buffer, sizeof buffer)) > 0;) outcome.Errors.append(buffer, n);
            close(Terminal);
            Terminal = -1;
        } else {
            outcome.Errors = Contents(files + ".stderr");
            fs::remove(files + ".stderr");
        }
        return outcome;
    }

    Outcome Run(std::vector<std::string> args) { return Wait(Start(std::move(args))); }

    // Whether the child has ended, leaving it to Wait.
    static bool Ended(pid_t child) {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
    }

    // Reads what the child started with its errors on the terminal writes
    // there, until the text comes (true) or it ends (false); Wait gives all
    // of it.
    bool AwaitOnTerminal(pid_t child, const std::string& text) {
        fcntl(Terminal, F_SETFL, fcntl(Terminal, F_GETFL) | O_NONBLOCK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (OnTerminal.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd waiting = {Terminal, POLLIN, 0};
            poll(&waiting, 1, 20);
            char buffer[4096];
            const ssize_t n = read(Terminal, buffer, sizeof buffer);
            if (n > 0) OnTerminal.append(buffer, static_cast<size_t>(n));
            else if (Ended(child)) break;
        }
        fcntl(Terminal, F_SETFL, fcntl(Terminal, F_GETFL) & ~O_NONBLOCK);
        return OnTerminal.find(text) != std::string::npos;
    }

    fs::path Dir;
    int Terminal = -1;
    std::string OnTerminal;  // read from the terminal before Wait
    std::map<pid_t, std::string> Apart;
};

struct Write {
    int Index, Red, Green, Blue;
    bool operator==(const Write&) const = default;
};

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
        EXPECT_EQ(line, std::to_string(w.Index) + " " + std::to_string(w.Red) + " " + std::to_string(w.Green) + " " +
                            std::to_string(w.Blue));
        writes.push_back(w);
    }
    return writes;
}

struct Picture {
    png_uint_32 Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    std::array<int, 3> At(int x, int y) const {
        const uint8_t* p = &Rgb[(static_cast<size_t>(y) * Width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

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
    // Files there already, under several names.
    std::ofstream(In("existing")) << "old";
    fs::create_symlink("existing", In("link"));
    fs::create_hard_link(In("existing"), In("hard"));
    fs::create_directory(In("frames"));
    std::ofstream(In("frames/frame-00001.png")) << "old frame";
    fs::create_hard_link(In("frames/frame-00001.png"), In("frame-elsewhere"));
    const auto before = Snapshot(Dir);

    const std::string files = "--log {dir}/log.txt --png {dir}/screen.png";
    const std::string time = "--time 13:45:30.25 ";
    const std::string frames = time + "--frames {dir}/frames --seconds 1 ";
    struct Case {
        std::string Args;
        std::string Named;  // what the message must name
    };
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
        {"--time=25:00:00.00 " + files, "--time"},
        {"--time= " + files, "--time"},
        {time + "--time 13:45:30.25 " + files, "--time"},
        {time + "--sweeps 0 " + files, "--sweeps"},
        {time + "--sweeps -3 " + files, "--sweeps"},
        {time + "--sweeps 3x " + files, "--sweeps"},
        {time + "--sweeps 4294967296 " + files, "--sweeps"},
        {time + "--png {dir}/screen.png --log", "--log"},
        {time + "--log --png {dir}/screen.png", "--log"},
        {time + "--log {dir}/a --log {dir}/b", "--log"},
        {time + "--frames {dir} " + files, "--frames"},
        {time + "--seconds 1 " + files, "--seconds"},
        {time + "-t " + files, "-t"},
        {time + "--s 3 " + files, "--s"},
        {time + "--help=yes", "--help"},
        {time + "{dir}/stray " + files, "stray"},
        {time + "-- {dir}/stray", "stray"},
        {time + "{dir}/stray\nname " + files, "stray\\nname'"},  // still one line
        // The same file named twice.
        {time + "--log {dir}/x --png {dir}/x", "x"},
        {time + "--log {dir}/x --png {dir}/./x", "x"},
        {time + "--log {dir}/existing --png {dir}/link", "link"},
        {time + "--log {dir}/existing --png {dir}/hard", "hard"},
        {time + "--log - --png -", "-"},
        {time + "--png - --log /dev/stdout", "/dev/stdout"},
        {time + "--log {dir}/x --frames {dir}/x --seconds 1", "x"},
        {frames + "--png {dir}/frames/frame-00001.png", "frame-00001.png"},
        {frames + "--png={dir}/frames/frame-00002.png", "frame-00002.png"},
        {frames + "--log {dir}/frames/morventil.webp", "morventil.webp"},
        {frames + "--png {dir}/frame-elsewhere", "frame-elsewhere"},
        {time + "--frames {dir}/new --seconds 1 --png {dir}/new/frame-00003.png", "frame-00003.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        const Outcome outcome = Run(Words(c.Args));
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1) << outcome.Errors;
        EXPECT_TRUE(outcome.Errors.ends_with("\n")) << outcome.Errors;
        EXPECT_NE(outcome.Errors.find(c.Named), std::string::npos) << outcome.Errors;
        EXPECT_EQ(outcome.Output, "");
        EXPECT_EQ(Snapshot(Dir), before);
    }
}

TEST_F(CaptureTool, LogsEveryColourWriteOfTheSweeps) {
    struct Case {
        std::string Args;
        bool ToOutput;  // the log on standard output, not in the file
    };
    // A link is followed: the file it names is written (made, if it is not
    // there), and the link stays.
    fs::create_symlink("log.txt", In("log-link"));
    const Case cases[] = {
        {"--time 13:45:30.25 --sweeps 3 --log {dir}/log.txt", false},
        {"--time=13:45:30.25 --sweeps=3 --log={dir}/log.txt", false},
        {"--time 13:45:30.25 --swe 3 --log -", true},
        {"--time 13:45:30.25 --sweeps 3 --log {dir}/log-link", false},
    };
    std::ofstream(In("log.txt")) << "old log";
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        const Outcome outcome = Run(Words(c.Args));
        EXPECT_EQ(outcome.Status, 0);
        EXPECT_EQ(outcome.Errors, "");
        if (c.ToOutput) std::ofstream(In("log.txt")) << outcome.Output;
        else EXPECT_EQ(outcome.Output, "");
        const std::vector<Write> writes = ReadLog(In("log.txt"));
        ASSERT_EQ(writes.size(), 63u);
        // All three sweeps from 13:45:30.25 run downwards: 95 first, 75 last.
        for (size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].Index, 95 - int(i % 21));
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
        EXPECT_TRUE(fs::is_symlink(In("log-link")));
        fs::remove(In("log.txt"));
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
    const Outcome outcome = Run(
        {"--time", "13:45:30.25", "--sweeps", "3", "--log", "{dir}/log.txt", "--png", "{dir}/screen.png"});
    ASSERT_EQ(outcome.Status, 0);
    const Picture picture = ReadPng(In("screen.png"));
    ASSERT_EQ(picture.Width, 320u);
    ASSERT_EQ(picture.Height, 200u);

    // Each bar entry shows the last values the log gave it.
    std::array<int, 3> last[256] = {};
    for (const Write& w : ReadLog(In("log.txt"))) last[w.Index & 255] = {Shown(w.Red), Shown(w.Green), Shown(w.Blue)};
    // Entry 75 last got (20, 1979, 20): 6-bit (20, 59, 20).
    EXPECT_EQ(last[75], (std::array<int, 3>{81, 239, 81}));

    struct Spot {
        int X, Y;
        int Entry;  // -1: black
        const char* What;
    };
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
        const std::array<int, 3> expected = spot.Entry < 0 ? std::array<int, 3>{0, 0, 0} : last[spot.Entry];
        EXPECT_EQ(picture.At(spot.X, spot.Y), expected);
    }
}

// Destinations there already: an old log, an old picture, a device that
// takes nothing (through a link, so that the test never touches the device
// itself), and an old frames folder with a frame beyond those the tests'
// runs make.
void MakeDestinations(const fs::path& dir) {
    std::ofstream(dir / "old.log") << "old log";
    std::ofstream(dir / "old.png") << "old picture";
    fs::create_symlink("/dev/full", dir / "full");
    fs::create_directory(dir / "frames");
    std::ofstream(dir / "frames" / "frame-00001.png") << "old frame";
    std::ofstream(dir / "frames" / "frame-00098.png") << "old frame of a longer run";
    std::ofstream(dir / "frames" / "frame-00099.png") << "old frame of a longer run";
    std::ofstream(dir / "frames" / "notes") << "not the tool's";
}

TEST_F(CaptureTool, AFailedRunLeavesEveryDestinationAsItFoundIt) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here to stand for a full disk";
    struct Case {
        std::string Args;
        std::string Named;                    // the output the message names, as it names it
        std::function<void()> Plant = [] {};  // what the destinations hold besides
        Launch How = {};
    };
    const std::string time = "--time 13:45:30.25 ";
    const Case cases[] = {
        {time + "--log {dir}/no-such-folder/out", "{dir}/no-such-folder/out"},
        {time + "--png {dir}/no-such-folder/out --log {dir}/old.log", "{dir}/no-such-folder/out"},
        {time + "--sweeps 3 --png {dir}/full --log {dir}/old.log", "{dir}/full"},
        {time + "--sweeps 3 --log {dir}/full --png {dir}/old.png", "{dir}/full"},
        {time + "--frames {dir}/new-frames --seconds 0.3 --png {dir}/full", "{dir}/full"},
        {time + "--frames {dir}/frames --seconds 0.3 --log {dir}/full", "{dir}/full"},
        {time + "--frames {dir}/old.log --seconds 0.3", "{dir}/old.log"},
        // A FIFO where a frame goes would take the frame as a stream, and
        // wait for a reader for ever.
        {time + "--frames {dir}/frames --seconds 0.2 --log {dir}/old.log", "{dir}/frames/frame-00003.png",
         [&] { mkfifo(In("frames/frame-00003.png").c_str(), 0600); }},
        // The animation into a device that takes nothing: it is copied
        // there before anything is replaced, so the others stay as they were.
        {time + "--frames {dir}/frames --seconds 0.2 --log {dir}/old.log --png {dir}/old.png",
         "{dir}/frames/morventil.webp", [&] { fs::create_symlink("/dev/full", In("frames/morventil.webp")); }},
        // A loop of links names no file.
        {time + "--log {dir}/loop --png {dir}/old.png", "{dir}/loop",
         [&] {
             fs::create_symlink("loop-too", In("loop"));
             fs::create_symlink("loop", In("loop-too"));
         }},
        // Standard output as it was handed over: closed, or a descriptor
        // that is not open.
        {time + "--log - --png {dir}/old.png", "-", [] {}, OutputClosed()},
        {time + "--png {dir}/old.png --log /dev/stdout", "/dev/stdout", [] {}, OutputClosed()},
        {time + "--log /dev/fd/9 --png {dir}/old.png", "/dev/fd/9"},
        // A name with a line end in it, quoted so that the message stays one line.
        {time + "--log {dir}/no-such-folder/two\nlines", "$'{dir}/no-such-folder/two\\nlines'"},
    };
    for (const Case& c : cases) {
        const std::string& args = c.Args;
        SCOPED_TRACE("arguments: " + args);
        fs::remove_all(Dir);
        fs::create_directory(Dir);
        MakeDestinations(Dir);
        c.Plant();
        const auto before = Snapshot(Dir);
        const Outcome outcome = Wait(Start(Words(args), c.How), 20);
        EXPECT_EQ(outcome.Status, 3);
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1) << outcome.Errors;
        EXPECT_NE(outcome.Errors.find("cannot write " + Expanded(c.Named) + ": "), std::string::npos) << outcome.Errors;
        EXPECT_EQ(Snapshot(Dir), before);  // nothing replaced, nothing left over, the link still there
    }
}

// The last step of a run, putting the outputs in place, fails for one of
// them: the others, put in place before it, are taken back.
TEST_F(CaptureTool, AnOutputThatCannotBePutInPlaceTakesTheOthersBack) {
    MakeDestinations(Dir);
    fs::create_symlink("old.log", In("log-link"));
    const auto before = Snapshot(Dir);
    const std::string args =
        "--time 13:45:30.25 --frames {dir}/frames --seconds 0.2 --log {dir}/log-link "
        "--png {dir}/new.png --video {dir}/new.webm --size 64x48";
    struct Case {
        std::string Onto;   // the file renamed onto
        std::string Named;  // the output as the message names it
        int After = 0;      // renames onto it that go through first
    };
    const Case cases[] = {
        {"frame-00003.png", "frames/frame-00003.png"},
        {"frame-00014.png", "frames/frame-00014.png"},
        {"old.log", "log-link"},
        {"new.png", "new.png"},
        {"morventil.webp", "frames/morventil.webp"},
        {"new.webm", "new.webm"},
        // where the earlier run's frames are moved, to go once all is in
        // place: the second of them
        {".morventil-replaced-*", "frames/frame-0009", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("the rename onto " + c.Onto + " fails");
        Launch how;
        how.Environment = {"LD_PRELOAD=" PLANTED_FAULTS, "FAIL_RENAME_ONTO=" + c.Onto,
                           "FAIL_RENAME_AFTER=" + std::to_string(c.After), "ASAN_OPTIONS=verify_asan_link_order=0"};
        const Outcome outcome = Wait(Start(Words(args), how), 60);
        EXPECT_EQ(outcome.Status, 3);
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1) << outcome.Errors;
        EXPECT_NE(outcome.Errors.find("cannot write " + In(c.Named)), std::string::npos) << outcome.Errors;
        EXPECT_TRUE(outcome.Errors.ends_with(": Input/output error\n")) << outcome.Errors;
        EXPECT_EQ(Snapshot(Dir), before);
    }
}

// A destination this user may not write is refused before anything is
// written, as the shell refuses it, and stays as it was.
TEST_F(CaptureTool, ADestinationThisUserMayNotWriteIsRefused) {
    if (geteuid() == 0 && access(Setpriv, X_OK) != 0)
        GTEST_SKIP() << "run as root, and no " << Setpriv << " to run the tool as another user";
    const std::string time = "--time 13:45:30.25 ";
    struct Case {
        std::string Args;
        std::string Named;
    };
    const Case cases[] = {
        {time + "--log {dir}/old.log", "old.log"},
        {time + "--png {dir}/old.png --log {dir}/new.log", "old.png"},
        {time + "--frames {dir}/frames --seconds 0.2", "frames/frame-00001.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        fs::remove_all(Dir);
        fs::create_directory(Dir);
        MakeDestinations(Dir);
        for (const char* name : {"old.log", "old.png", "frames/frame-00001.png"}) chmod(In(name).c_str(), 0444);
        if (geteuid() == 0)
            for (const auto& entry : fs::recursive_directory_iterator(Dir))
                lchown(entry.path().c_str(), Nobody, Nobody);
        lchown(Dir.c_str(), Nobody, Nobody);
        const auto before = Snapshot(Dir);
        Launch how;
        how.Unprivileged = true;
        const Outcome outcome = Wait(Start(Words(c.Args), how), 20);
        EXPECT_EQ(outcome.Status, 3);
        EXPECT_NE(outcome.Errors.find("cannot write " + In(c.Named) + ": Permission denied\n"), std::string::npos)
            << outcome.Errors;
        EXPECT_EQ(Snapshot(Dir), before);
    }
}

TEST_F(CaptureTool, ARunCutShortLeavesEveryDestinationAsItFoundIt) {
    MakeDestinations(Dir);
    const auto before = Snapshot(Dir);
    const std::string time = "--time 13:45:30.25 ";
    // Every signal that ends a process unless it is handled; SIGINT and
    // SIGTERM end the run with 255, as they end the program, the others as
    // they would have.
    const std::vector<int> every = {SIGTERM, SIGINT,    SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
    struct Case {
        std::string Args;  // runs that take minutes
        std::vector<int> Signals;
    };
    const Case cases[] = {
        {time + "--sweeps 100000000 --log {dir}/old.log --png {dir}/old.png", every},
        {time + "--frames {dir}/frames --seconds 600", {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1}},
        {time + "--frames {dir}/new-frames --seconds 600 --log {dir}/old.log", {SIGTERM, SIGALRM, SIGPROF}},
    };
    for (const Case& c : cases) {
        for (const int signal : c.Signals) {
            SCOPED_TRACE("arguments: " + c.Args + ", signal " + strsignal(signal));
            // Sent once the run is under way, writing: its first line of
            // progress is the sign.
            const pid_t child = Start(Words(c.Args), true);
            EXPECT_TRUE(AwaitOnTerminal(child, "\rmorventil-capture: ")) << "no progress shown";
            kill(child, signal);
            const Outcome outcome = Wait(child);
            if (signal == SIGTERM || signal == SIGINT) EXPECT_EQ(outcome.Status, 255);
            else EXPECT_EQ(outcome.Signal, signal);
            EXPECT_EQ(Snapshot(Dir), before);
        }
    }
}

// The names in a folder (not below it).
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int FramesIn(const fs::path& folder);

// The outputs' placement under a signal at each of its steps. A run with the
// planted faults notes every call that changes a name or flushes one (each
// link, rename, unlink, rmdir and fsync); then runs of the same command are
// sent a signal right after one of them. The fixture: MakeDestinations's (an
// old log, and a frames folder with an old frame the run replaces and two
// beyond its last, which it removes), and an old picture in a folder of its
// own, on another file system where there is one ({elsewhere}).
class CapturePlacement : public CaptureTool {
protected:
    using State = std::map<std::string, std::string>;

    void SetUp() override {
        CaptureTool::SetUp();
        struct stat here, shared;
        std::string pattern = "/dev/shm/capture-XXXXXX";
        if (stat(Dir.c_str(), &here) == 0 && stat("/dev/shm", &shared) == 0 && here.st_dev != shared.st_dev &&
            access("/dev/shm", W_OK) == 0 && mkdtemp(pattern.data()) != nullptr)
            Elsewhere = pattern;
        else Elsewhere = Dir.string() + ".elsewhere";
    }
    // The command's outputs before and after a run, and the run's calls;
    // environment holds faults planted in every run of it.
    void Prepare(std::string command, std::vector<std::string> environment = {}) {
        for (size_t at; (at = command.find("{elsewhere}")) != std::string::npos;)
            command.replace(at, 11, Elsewhere.string());
        Args = Words("--time 13:45:30.25 " + command);
        Faults = std::move(environment);
        Plant();
        Before = Now();
        const std::string log = Dir.string() + ".calls";
        fs::remove(log);
        ASSERT_EQ(Wait(Start(Args, Planted({"CALLS_LOG=" + log}))).Status, 0);
        After = Now();
        std::istringstream calls(Contents(log));
        Calls.clear();
        for (std::string line; std::getline(calls, line);) Calls.push_back(line);
        fs::remove(log);
        ASSERT_FALSE(Calls.empty());
        ASSERT_NE(Before, After);
    }
    void TearDown() override {
        fs::remove_all(Elsewhere);
        fs::remove(Dir.string() + ".calls");
        CaptureTool::TearDown();
    }

    void Plant() {
        fs::remove_all(Dir);
        fs::create_directory(Dir);
        MakeDestinations(Dir);
        fs::remove_all(Elsewhere);
        fs::create_directory(Elsewhere);
        std::ofstream(Elsewhere / "old.png") << "old picture";
    }
    State Now() const {
        State state = Snapshot(Dir);
        for (const auto& [name, what] : Snapshot(Elsewhere)) state["elsewhere/" + name] = what;
        return state;
    }
    Launch Planted(std::vector<std::string> environment) const {
        Launch launch;
        launch.Environment = {"LD_PRELOAD=" PLANTED_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0"};
        launch.Environment.insert(launch.Environment.end(), Faults.begin(), Faults.end());
        launch.Environment.insert(launch.Environment.end(), environment.begin(), environment.end());
        return launch;
    }
    static std::vector<std::string> SignalAfter(size_t call, int signal) {
        return {"SIGNAL_AFTER_CALL=" + std::to_string(call), "SIGNAL=" + std::to_string(signal)};
    }
    // The command's run, sent the signal right after the call.
    Outcome RunCutShort(size_t call, int signal) { return Wait(Start(Args, Planted(SignalAfter(call, signal))), 60); }
    // The start that makes good what a run killed outright left: any run of
    // the tool, here one with no outputs.
    Outcome NextStart(std::vector<std::string> environment = {}) {
        return Wait(Start(Words("--time 13:45:30.25"), Planted(std::move(environment))), 60);
    }

    // Every destination as it was or every one new, nothing else there
    // (no hidden name beside any of them), and nothing left of the records
    // of placements (not even their folder).
    void ExpectOldSetOrNew() const {
        const State now = Now();
        std::string unlike;
        for (const auto& [name, what] : now)
            if (!(Before.contains(name) && Before.at(name) == what) &&
                !(After.contains(name) && After.at(name) == what))
                unlike += " " + name;
        EXPECT_TRUE(now == Before || now == After) << "neither the old set nor the new:" << unlike;
        ExpectNoRecords();
    }
    void ExpectNoRecords() const {
        const fs::path folder = Dir.string() + ".state/morventil-capture";
        EXPECT_FALSE(fs::exists(folder)) << (fs::is_directory(folder) && !fs::is_empty(folder)
                                                 ? "it holds " + Names(folder).front()
                                                 : "");
    }

    void SignalAtEachCall();

    fs::path Elsewhere;
    std::vector<std::string> Args;
    std::vector<std::string> Faults;  // planted in every run of the command
    State Before, After;
    std::vector<std::string> Calls;  // "call path", in order
};

constexpr const char* EveryKindOfStep =
    "--frames {dir}/frames --seconds 0.05 --log {dir}/old.log --png {elsewhere}/old.png";

TEST_F(CapturePlacement, ASignalAtAnyStepLeavesTheOldSetOrTheNew) {
    struct Case {
        std::string Command;
        std::vector<std::string> Faults;
    };
    const Case cases[] = {
        {EveryKindOfStep, {}},
        // A frames folder the run makes, and a log new there too.
        {"--frames {dir}/new-frames --seconds 0.05 --log {dir}/new.log", {}},
        // File systems that make no files without a name: every output is
        // written under a hidden name of its own.
        {EveryKindOfStep, {"NO_TMPFILE=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Command + (c.Faults.empty() ? "" : ", " + c.Faults.front()));
        ASSERT_NO_FATAL_FAILURE(Prepare(c.Command, c.Faults));
        SignalAtEachCall();
    }
}

// A signal right after the run makes a folder or a hidden file of its own,
// long before its outputs are put in place: one it handles ends the run with
// nothing of it left; after SIGKILL, which leaves them, the next run into
// the same folders removes them (whether or not the file system makes files
// without a name), and leaves its own outputs alone.
TEST_F(CapturePlacement, ASignalRightAfterAFolderOrFileIsMadeLeavesNothingOfTheRun) {
    struct Case {
        std::string Command;
        std::vector<std::string> Faults;
    };
    const Case cases[] = {
        {"--frames {dir}/frames --seconds 0.05 --log {dir}/old.log", {"COUNT_CREATIONS=1"}},
        {"--frames {dir}/new-frames --seconds 0.05", {"COUNT_CREATIONS=1"}},
        {EveryKindOfStep + std::string(" --video {dir}/new.mp4 --size 64x48"), {"COUNT_CREATIONS=1", "NO_TMPFILE=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Command + ", " + c.Faults.back());
        ASSERT_NO_FATAL_FAILURE(Prepare(c.Command, c.Faults));
        size_t made = 0;
        for (size_t call = 1; call <= Calls.size(); ++call) {
            if (!Calls[call - 1].starts_with("mkdir ") && !Calls[call - 1].starts_with("create ")) continue;
            ++made;
            SCOPED_TRACE("right after call " + std::to_string(call) + ", " + Calls[call - 1]);
            Plant();
            EXPECT_EQ(RunCutShort(call, SIGTERM).Status, 255);
            EXPECT_TRUE(Now() == Before) << "something of the run is left";
            ExpectNoRecords();
            Plant();
            EXPECT_EQ(RunCutShort(call, SIGKILL).Signal, SIGKILL);
            EXPECT_EQ(Wait(Start(Args, Planted({}))).Status, 0);
            EXPECT_TRUE(Now() == After) << "not the new set alone";
            ExpectNoRecords();
        }
        EXPECT_GE(made, 2u);
    }
}

void CapturePlacement::SignalAtEachCall() {
    // A signal the run handles that comes before its last file is in place
    // (by the last link or rename) takes the whole set back.
    size_t lastPlaced = 0;
    for (size_t call = 1; call <= Calls.size(); ++call)
        if (Calls[call - 1].starts_with("rename ") || Calls[call - 1].starts_with("linkat ")) lastPlaced = call;
    for (size_t call = 1; call <= Calls.size(); ++call) {
        // One the run handles (it ends with 255), and SIGKILL, after which
        // the next start of the tool makes good what the run left.
        for (const int signal : {SIGTERM, SIGKILL}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + " right after call " + std::to_string(call) + ", " +
                         Calls[call - 1]);
            Plant();
            const Outcome outcome = RunCutShort(call, signal);
            if (signal == SIGKILL) {
                EXPECT_EQ(outcome.Signal, SIGKILL);
                const Outcome next = NextStart();
                EXPECT_EQ(next.Status, 0);
                EXPECT_LE(std::count(next.Errors.begin(), next.Errors.end(), '\n'), 1) << next.Errors;
            } else {
                EXPECT_EQ(outcome.Status, 255) << outcome.Errors;
                if (call <= lastPlaced) {
                    EXPECT_TRUE(Now() == Before) << "the new set, or some of it";
                }
            }
            ExpectOldSetOrNew();
        }
    }
}

// The start that makes good a placement killed on the way may be killed too,
// at any of its own calls: the start after it finishes the work.
TEST_F(CapturePlacement, AStartKilledWhileItMakesGoodAKilledRunLeavesItToTheNext) {
    ASSERT_NO_FATAL_FAILURE(Prepare(EveryKindOfStep));
    // Killed halfway through the replacing, and once the set is in place.
    for (const size_t killedAt : {Calls.size() / 2, Calls.size() - 2}) {
        SCOPED_TRACE("the run killed right after call " + std::to_string(killedAt) + ", " + Calls[killedAt - 1]);
        Plant();
        RunCutShort(killedAt, SIGKILL);
        const std::string log = Dir.string() + ".calls";
        fs::remove(log);
        ASSERT_EQ(NextStart({"CALLS_LOG=" + log}).Status, 0);
        ExpectOldSetOrNew();
        std::vector<std::string> calls;
        std::istringstream in(Contents(log));
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        fs::remove(log);
        for (size_t call = 1; call <= calls.size(); ++call) {
            SCOPED_TRACE("the next start killed right after call " + std::to_string(call) + ", " + calls[call - 1]);
            Plant();
            RunCutShort(killedAt, SIGKILL);
            EXPECT_EQ(NextStart(SignalAfter(call, SIGKILL)).Signal, SIGKILL);
            EXPECT_EQ(NextStart().Status, 0);
            ExpectOldSetOrNew();
        }
    }
}

// A destination written again between the run killed on the way and the next
// start is not taken back over what was written: it stays, and what it held
// before the run is kept under the hidden name the line names.
TEST_F(CapturePlacement, AFileChangedSinceTheRunWasKilledIsLeftAsItIs) {
    ASSERT_NO_FATAL_FAILURE(Prepare(EveryKindOfStep));
    const auto logPlaced = std::find(Calls.begin(), Calls.end(), "rename " + In("old.log"));
    ASSERT_NE(logPlaced, Calls.end());
    // The log, in place when the run was killed, changed since: what it
    // holds then is the log the run wrote, or is not.
    struct Case {
        const char* How;
        std::function<void(const std::string&)> Change;
    };
    const Case cases[] = {
        {"written anew, shorter", [](const std::string& path) { std::ofstream(path) << "written since"; }},
        {"replaced by another file",
         [](const std::string& path) {
             std::ofstream(path + ".new") << "written since";
             fs::rename(path + ".new", path);
         }},
        // The same file, the same size: only its time of change tells.
        {"rewritten in place to the same size",
         [](const std::string& path) {
             const int fd = open(path.c_str(), O_WRONLY);
             struct stat status;
             ASSERT_EQ(fstat(fd, &status), 0);
             std::string text(static_cast<size_t>(status.st_size), 'x');
             text.replace(0, 13, "written since");
             ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
             const timespec later[2] = {status.st_atim, {status.st_mtim.tv_sec + 1, status.st_mtim.tv_nsec}};
             ASSERT_EQ(futimens(fd, later), 0);
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        Plant();
        RunCutShort(static_cast<size_t>(logPlaced - Calls.begin()) + 1, SIGKILL);
        c.Change(In("old.log"));
        const std::string since = Contents(In("old.log"));
        const Outcome next = NextStart();
        EXPECT_EQ(next.Status, 0);
        EXPECT_EQ(Contents(In("old.log")), since);
        EXPECT_TRUE(since.starts_with("written since"));
        const size_t kept = next.Errors.find("what it held before is kept as " + In(".morventil-replaced-"));
        ASSERT_NE(kept, std::string::npos) << next.Errors;
        const size_t from = next.Errors.find(In(""), kept);
        EXPECT_EQ(Contents(next.Errors.substr(from, next.Errors.find('\n', from) - from)), "old log");
        EXPECT_EQ(Contents(In("frames/frame-00099.png")), "old frame of a longer run");
    }
}

// Two runs into the same outputs, the first held at its placement's first
// frame (after its log, picture and animation are in place): the second
// waits for the first to end, and then puts its own whole set in place,
// whichever run makes more frames. Each set is the one its run makes alone.
TEST_F(CaptureTool, TwoRunsIntoTheSameOutputsLeaveOneRunsWholeSet) {
    const auto outputs = [](const std::string& time, const std::string& seconds, const std::string& root) {
        return Words("--time " + time + " --log " + root + "/a.log --png " + root + "/a.png --frames " + root +
                     "/frames --seconds " + seconds);
    };
    struct Case {
        std::string FirstSeconds, SecondSeconds;
    };
    const Case cases[] = {{"0.05", "0.2"}, {"0.2", "0.05"}};
    const std::string hold = Dir.string() + ".hold";
    for (const Case& c : cases) {
        SCOPED_TRACE("the first run " + c.FirstSeconds + " s, the second " + c.SecondSeconds + " s");
        const auto first = [&](const std::string& root) { return outputs("13:45:30.25", c.FirstSeconds, root); };
        const auto second = [&](const std::string& root) { return outputs("01:02:03.04", c.SecondSeconds, root); };
        fs::remove_all(Dir);
        fs::create_directories(In("alone-first"));
        fs::create_directories(In("alone-second"));
        fs::create_directories(In("both"));
        ASSERT_EQ(Run(first(In("alone-first"))).Status, 0);
        ASSERT_EQ(Run(second(In("alone-second"))).Status, 0);
        const auto firstSet = Snapshot(In("alone-first")), secondSet = Snapshot(In("alone-second"));
        ASSERT_NE(firstSet, secondSet);

        fs::remove(hold);
        ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
        Launch held;
        held.Environment = {"LD_PRELOAD=" PLANTED_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0",
                            "HOLD_RENAME_ONTO=frame-00001.png", "HOLD_FIFO=" + hold};
        held.Apart = ".first";
        const pid_t one = Start(first(In("both")), held);
        // The first is held once it has opened the FIFO to read it.
        int release = -1;
        for (int i = 0; i < 6000 && release < 0 && !Ended(one); ++i) {
            release = open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (release < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(release, 0) << "the first run never reached its frames' placement";
        Launch apart;
        apart.Apart = ".second";
        const pid_t two = Start(second(In("both")), apart);
        // The second says it waits (or, were it not kept out, ends).
        const std::string said = Dir.string() + ".second.stderr";
        for (int i = 0; i < 6000 && !Ended(two) && Contents(said).find("waiting") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(release);
        const Outcome firstOutcome = Wait(one), secondOutcome = Wait(two);
        EXPECT_EQ(firstOutcome.Status, 0) << firstOutcome.Errors;
        EXPECT_EQ(secondOutcome.Status, 0) << secondOutcome.Errors;
        EXPECT_TRUE(secondOutcome.Errors.starts_with(
            "morventil-capture: waiting for another run to finish putting its outputs in " + In("both")))
            << secondOutcome.Errors;
        EXPECT_EQ(std::count(secondOutcome.Errors.begin(), secondOutcome.Errors.end(), '\n'), 1);
        const auto both = Snapshot(In("both"));
        EXPECT_TRUE(both == secondSet || both == firstSet) << "a set from neither run";
        EXPECT_FALSE(fs::exists(Dir.string() + ".state/morventil-capture"));
    }
    fs::remove(hold);
}

// A file system that keeps no permissions (fusefat says ENOSYS to fchmod, as
// to fchown) still takes every output, with the permissions it gives; any
// other fault in giving them is an output that cannot be written.
TEST_F(CaptureTool, PermissionsThatCannotBeGivenAreNoFaultWhereTheFileSystemKeepsNone) {
    struct Case {
        int Fault;
        int Status;
    };
    const Case cases[] = {{ENOSYS, 0}, {EPERM, 0}, {EOPNOTSUPP, 0}, {EIO, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strerror(c.Fault));
        fs::remove_all(Dir);
        fs::create_directory(Dir);
        MakeDestinations(Dir);
        const auto before = Snapshot(Dir);
        Launch how;
        how.Environment = {"LD_PRELOAD=" PLANTED_FAULTS, "ASAN_OPTIONS=verify_asan_link_order=0", "NO_TMPFILE=1",
                           "FAIL_FCHMOD=" + std::to_string(c.Fault)};
        const Outcome outcome = Wait(Start(
            Words("--time 13:45:30.25 --log {dir}/old.log --png {dir}/new.png --frames {dir}/frames --seconds 0.05"),
            how));
        EXPECT_EQ(outcome.Status, c.Status) << outcome.Errors;
        if (c.Status == 0) {
            EXPECT_EQ(outcome.Errors, "");
            EXPECT_TRUE(Contents(In("old.log")).starts_with("95 2000 1999 2000\n"));
            EXPECT_EQ(ReadPng(In("new.png")).Width, 320u);
            EXPECT_EQ(FramesIn(In("frames")), 3);
        } else {
            EXPECT_EQ(outcome.Errors,
                      "morventil-capture: cannot write " + In("old.log") + ": " + strerror(c.Fault) + "\n");
            EXPECT_EQ(Snapshot(Dir), before);
        }
    }
}

// Every number the tool reads may have leading zeros, as in GNU programs:
// each is taken here as the decimal it writes (the line that comes says what
// else is missing from the command line).
TEST_F(CaptureTool, NumbersMayHaveLeadingZerosInEveryOption) {
    struct Case {
        std::string Args;
        std::string Says;
    };
    const std::string time = "--time 13:45:30.25 ";
    const Case cases[] = {
        {time + "--crf 00", "--crf needs --video (FILE)"},
        {time + "--crf 07", "--crf needs --video (FILE)"},
        {time + "--crf 063", "--crf needs --video (FILE)"},
        {time + "--crf 064", "--crf: bad value '064', expected a whole number from 0 to 63"},
        {time + "--fps 060", "--fps needs --frames (DIR) or --video (FILE)"},
        {time + "--fps 000", "--fps: bad value '000', expected a whole number from 1 to 240"},
        {time + "--size 0064x048", "--size needs --video (FILE)"},
        {time + "--seconds 00.5", "--seconds needs --frames (DIR) or --video (FILE)"},
        {time + "--sweeps 0003 --seconds 1", "--seconds needs --frames (DIR) or --video (FILE)"},
        {time + "--sweeps 000 --seconds 1", "--sweeps: bad value '000', expected a count of 1 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        const Outcome outcome = Run(Words(c.Args));
        EXPECT_EQ(outcome.Status, 2);
        EXPECT_EQ(outcome.Errors, "morventil-capture: " + c.Says + "\n");
    }
}

// A record's fields as the tool writes them: a name is its length and bytes.
std::string Field(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

// What the state folder may hold that the tool did not write, or wrote
// otherwise: each start sets it aside (once, with one line naming it), never
// opens what is not a regular file, and has nothing it names removed or
// moved unless it carries the record's token. A lock left alone is removed,
// and the folder with it.
TEST_F(CaptureTool, ARecordTheToolCannotUseIsSetAsideAndWhatItNamesIsLeft) {
    const std::string state = Dir.string() + ".state/morventil-capture";
    const std::string header = "morventil-capture placement record 2\n";
    const std::string token = "abcdef123456";
    std::ofstream(In("victim")) << "not the tool's";
    struct stat victim;
    ASSERT_EQ(stat(In("victim").c_str(), &victim), 0);
    const std::string identity = std::to_string(victim.st_dev) + " " + std::to_string(victim.st_ino) + " " +
                                 std::to_string(victim.st_size) + " " +
                                 std::to_string(victim.st_mtim.tv_sec * 1000000000ll + victim.st_mtim.tv_nsec) + " ";
    const std::string hidden = In(".morventil-replaced-" + token + "-0");
    struct Case {
        const char* What;
        std::string Name;                               // in the state folder
        std::function<void(const std::string&)> Plant;  // makes it
        std::string Says;                               // the line, or "" for none
    };
    const auto record = [](std::string text) {
        return [text](const std::string& path) { std::ofstream(path, std::ios::binary) << text; };
    };
    const Case cases[] = {
        {"once placed, what was kept goes: a file not of its own", "placement-" + token,
         record(header + "put 1 " + identity + Field(In(".morventil-output-" + token + "-0")) + " " +
                Field(In("dest")) + " " + Field(In("victim")) + " " + Field("dest") + "\nend\nplaced\n"),
         "names " + In("victim") + ", which is no file of the run's own (left as it is)"},
        {"taken back, a staged file goes: one not of its own", "placement-" + token,
         record(header + "put 0 " + identity + Field(In("victim")) + " " + Field(In("dest")) + " " + Field(hidden) +
                " " + Field("dest") + "\nend\n"),
         "names " + In("victim") + ", which is no file of the run's own (left as it is)"},
        {"taken back, a new file goes: one not beside a name of its own", "placement-" + token,
         record(header + "put 0 " + identity + Field(In(".morventil-output-" + token + "-0")) + " " +
                Field(In("victim")) + " " + Field("/elsewhere/.morventil-replaced-" + token + "-0") + " " +
                Field("victim") + "\nend\n"),
         "names /elsewhere/.morventil-replaced-" + token + "-0"},
        {"a FIFO, which would wait for a writer", "placement-x",
         [](const std::string& path) { mkfifo(path.c_str(), 0600); }, "that is not a regular file"},
        {"larger than any record", "placement-" + token,
         [&](const std::string& path) {
             record(header)(path);
             fs::resize_file(path, (size_t{256} << 20) + 1);  // sparse: no room taken
         },
         "larger than any the tool writes (256 MiB)"},
        {"not a record", "placement-" + token, record("not a record\n"), "that is not in the form the tool writes"},
        {"a record with something else after its end", "placement-" + token, record(header + "end\nplaced\nmore\n"),
         "that is not in the form the tool writes"},
        {"a lock left alone", "lock", record(""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(Dir.string() + ".state");
        fs::create_directories(state);
        fs::permissions(state, fs::perms::owner_all);
        c.Plant(state + "/" + c.Name);
        const Outcome outcome = Wait(Start({"--version"}), 20);
        EXPECT_EQ(outcome.Status, 0);
        EXPECT_TRUE(outcome.Output.starts_with("morventil-capture ")) << outcome.Output;
        EXPECT_EQ(Contents(In("victim")), "not the tool's");
        EXPECT_EQ(Names(Dir), std::vector<std::string>{"victim"});
        if (c.Says.empty()) {
            EXPECT_EQ(outcome.Errors, "");
            EXPECT_FALSE(fs::exists(state));
            continue;
        }
        EXPECT_EQ(std::count(outcome.Errors.begin(), outcome.Errors.end(), '\n'), 1) << outcome.Errors;
        EXPECT_NE(outcome.Errors.find(c.Says), std::string::npos) << outcome.Errors;
        EXPECT_TRUE(outcome.Errors.ends_with("now " + state + "/bad-" + c.Name + "\n")) << outcome.Errors;
        EXPECT_EQ(Names(state), std::vector<std::string>{"bad-" + c.Name});
        // Set aside once: the next start says nothing of it.
        EXPECT_EQ(Wait(Start({"--version"}), 20).Errors, "");
    }
}

// After a run, the frames folder holds the run's frames, the animation and
// what the user put there: not the frames of an earlier run, whether that
// ended well or was killed outright, nor anything of the run's own staging.
TEST_F(CaptureTool, AFramesFolderHoldsExactlyTheRunsFramesAfterwards) {
    std::vector<std::string> expected = {"morventil.webp", "notes"};
    for (int n = 1; n <= 14; ++n)
        expected.push_back("frame-000" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".png");
    std::sort(expected.begin(), expected.end());
    const std::string time = "--time 13:45:30.25 ";
    struct Case {
        std::string Earlier;  // the run before
        int KilledAfterMs;    // 0: it ends by itself
    };
    const Case cases[] = {
        {time + "--frames {dir}/frames --seconds 0.5 --log {dir}/frames/a.log", 0},
        {time + "--frames {dir}/frames --seconds 600 --log {dir}/frames/a.log", 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("after: " + c.Earlier + (c.KilledAfterMs > 0 ? ", killed outright" : ""));
        fs::remove_all(In("frames"));
        fs::create_directory(In("frames"));
        std::ofstream(In("frames/notes")) << "not the tool's";
        const pid_t earlier = Start(Words(c.Earlier));
        if (c.KilledAfterMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.KilledAfterMs));
            kill(earlier, SIGKILL);
            Wait(earlier);
        } else {
            ASSERT_EQ(Wait(earlier).Status, 0);
        }
        fs::remove(In("frames/a.log"));
        const Outcome outcome = Run(Words(time + "--frames {dir}/frames --seconds 0.2"));
        EXPECT_EQ(outcome.Status, 0);
        EXPECT_EQ(Names(In("frames")), expected);
        EXPECT_EQ(Contents(In("frames/notes")), "not the tool's");
        EXPECT_EQ(FramesIn(In("frames")), 14);
    }
}

TEST_F(CaptureTool, StandardOutputDevicesAndFifosAreWrittenAsTheyAre) {
    mkfifo(In("fifo").c_str(), 0600);
    fs::create_directory(In("frames"));
    fs::create_symlink("../fifo", In("frames/morventil.webp"));
    enum class Where { Output, Errors, Fifo };
    struct Case {
        std::string Args;
        std::string Begins;  // what standard output, standard error or the FIFO gets first
        Where To = Where::Output;
        Launch How = {};
    };
    const std::string log = "95 2000 1999 2000\n94 2000 1998 2000\n";
    // A shell that pipes standard output through cat, which writes it to the test's file.
    Launch piped;
    piped.Tool = "/bin/sh";
    const Case cases[] = {
        {"--time 13:45:30.25 --png -", "\x89PNG"},
        {"--time 13:45:30.25 --log -", log},
        {"--time 13:45:30.25 --log - --png {dir}/screen.png", log},
        {"--time 13:45:30.25 --png {dir}/fifo", "\x89PNG", Where::Fifo},
        // The animation, whose file is complete only at the end, into a FIFO.
        {"--time 13:45:30.25 --frames {dir}/frames --seconds 0.1", "RIFF", Where::Fifo},
        // The names of the open descriptors: written as they are, appending
        // to what a file opened to append holds, and into a pipe.
        {"--time 13:45:30.25 --log /dev/stdout", "HEADER\n" + log, Where::Output, OutputAppends()},
        {"--time 13:45:30.25 --log /proc/self/fd/1", "HEADER\n" + log, Where::Output, OutputAppends()},
        {"--time 13:45:30.25 --log /dev/stderr", log, Where::Errors},
        {"-c " CAPTURE_TOOL " --time 13:45:30.25 --log /dev/stdout | cat", log, Where::Output, piped},
        {"-c " CAPTURE_TOOL " --time 13:45:30.25 --png /dev/fd/1 | cat", "\x89PNG", Where::Output, piped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        std::string read;
        std::thread reader;
        if (c.To == Where::Fifo) reader = std::thread([&] { read = Contents(In("fifo")); });
        std::ofstream(Dir.string() + ".stdout") << "HEADER\n";
        std::vector<std::string> args = Words(c.Args);
        if (c.How.Tool != std::string(CAPTURE_TOOL)) args = {"-c", c.Args.substr(3)};
        const Outcome outcome = Wait(Start(args, c.How));
        if (c.To == Where::Fifo) reader.join();
        EXPECT_EQ(outcome.Status, 0);
        if (c.To != Where::Errors) {
            EXPECT_EQ(outcome.Errors, "");
        }
        const std::string& got = c.To == Where::Fifo ? read : c.To == Where::Errors ? outcome.Errors : outcome.Output;
        EXPECT_TRUE(got.starts_with(c.Begins)) << got.substr(0, 40);
        if (c.To != Where::Output) {
            EXPECT_EQ(outcome.Output, "");
        }
        EXPECT_TRUE(fs::is_fifo(In("fifo")));
        EXPECT_FALSE(fs::exists("-"));
    }
    EXPECT_EQ(ReadPng(In("screen.png")).Width, 320u);
}

// A FIFO gets the log as the run writes it, not at the end: a reader sees
// the first line while the run goes on.
TEST_F(CaptureTool, AFifoGetsTheLogWhileTheRunGoesOn) {
    mkfifo(In("fifo").c_str(), 0600);
    const pid_t child = Start(Words("--time 13:45:30.25 --sweeps 100000000 --log {dir}/fifo"));
    const int fifo = open(In("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    std::string read;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd waiting = {fifo, POLLIN, 0};
        poll(&waiting, 1, 100);
        char buffer[256];
        const ssize_t n = ::read(fifo, buffer, sizeof buffer);
        if (n > 0) read.append(buffer, static_cast<size_t>(n));
    }
    kill(child, SIGTERM);
    close(fifo);
    EXPECT_EQ(Wait(child).Status, 255);
    EXPECT_TRUE(read.starts_with("95 2000 1999 2000\n")) << read.substr(0, 40);
    EXPECT_TRUE(fs::is_fifo(In("fifo")));
}

// The frames of a capture: PNGs, and the animation's frames (ANMF chunks;
// an animation of one frame is written as a still picture).
int FramesIn(const fs::path& folder) {
    if (!fs::is_directory(folder)) return 0;
    int pngs = 0;
    for (const auto& entry : fs::directory_iterator(folder)) pngs += entry.path().extension() == ".png";
    const std::string animation = Contents(folder / "morventil.webp");
    int frames = 0;
    for (size_t at = 0; (at = animation.find("ANMF", at)) != std::string::npos; ++at) ++frames;
    if (frames == 0 && animation.starts_with("RIFF") && animation.find("VP8L") != std::string::npos) frames = 1;
    EXPECT_EQ(frames, pngs) << "frames in the animation";
    return pngs;
}

TEST_F(CaptureTool, FramesAreTheBeamsInTheSecondsAndTheOneInProgressWhenTheKeyComesFirst) {
    // A frame takes 14.27 ms; the first is complete 14.1 ms after the mode
    // is set. A sweep takes 840 us.
    struct Case {
        std::string Args;
        int Frames;
    };
    const Case cases[] = {
        {"--frames {dir}/f --seconds 0.05", 3},            // complete at 14.1, 28.4 and 42.7 ms
        {"--frames {dir}/f --seconds 0.01", 1},            // none complete in time: the first
        {"--sweeps 1 --frames {dir}/f --seconds 1", 1},    // the key before the first is complete
        {"--sweeps 100 --frames {dir}/f --seconds 1", 6},  // 84 ms: five, and the sixth in progress
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        std::vector<std::string> args = Words(c.Args);
        args.insert(args.begin(), {"--time", "13:45:30.25"});
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.Status, 0);
        EXPECT_EQ(outcome.Errors, "");
        EXPECT_EQ(FramesIn(In("f")), c.Frames);
        const Picture last = ReadPng(In("f/frame-0000" + std::to_string(c.Frames) + ".png"));
        EXPECT_EQ(last.Width, 640u);
        EXPECT_EQ(last.Height, 480u);
        fs::remove_all(In("f"));
    }
}

TEST_F(CaptureTool, ShowsProgressOnATerminalOnly) {
    int terminal, other;
    if (openpty(&terminal, &other, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal can be opened here: " << strerror(errno);
    close(terminal);
    close(other);
    struct Case {
        std::string Args;
        std::string Shows;         // in each line of progress
        std::string InOne = "\r";  // in one of them at least
    };
    const Case cases[] = {
        {"--sweeps 500000", " of 500,000 sweeps, "},
        {"--frames {dir}/f --seconds 2.5", " of 2.5 s emulated, "},
        {"--gentle --video {dir}/v.webm --seconds 2.5", " of 2.5 s emulated, "},
        // The video read back and measured, once written.
        {"--gentle --video {dir}/v.webm --seconds 20", " of 20 s ", ": checking the video: "},
    };
    for (const Case& c : cases) {
        for (const bool terminal : {true, false}) {
            SCOPED_TRACE("arguments: " + c.Args + (terminal ? ", on a terminal" : ""));
            std::vector<std::string> args = Words(c.Args);
            args.insert(args.begin(), {"--time", "13:45:30.25"});
            const Outcome outcome = Wait(Start(args, terminal));
            EXPECT_EQ(outcome.Status, 0);
            if (!terminal) {
                EXPECT_EQ(outcome.Errors, "");
                continue;
            }
            // Lines drawn over each other, each with the time left, then wiped.
            const std::string line = "\rmorventil-capture: ";
            EXPECT_TRUE(outcome.Errors.starts_with(line)) << outcome.Errors;
            EXPECT_TRUE(outcome.Errors.ends_with("\033[K\r\033[K")) << outcome.Errors;
            EXPECT_EQ(outcome.Errors.find('\n'), std::string::npos) << outcome.Errors;
            EXPECT_NE(outcome.Errors.find(c.InOne), std::string::npos) << outcome.Errors;
            for (size_t at = 0; (at = outcome.Errors.find(line, at)) != std::string::npos; at += line.size()) {
                const std::string shown = outcome.Errors.substr(at, outcome.Errors.find('\033', at) - at);
                EXPECT_NE(shown.find(c.Shows), std::string::npos) << shown;
                EXPECT_TRUE(shown.ends_with(" left")) << shown;
            }
            fs::remove_all(In("f"));
        }
    }
}

TEST_F(CaptureTool, HelpAndVersionGoToStandardOutput) {
    struct Case {
        std::string Args;
        std::string Begins;
    };
    const Case cases[] = {
        {"--help", "Usage: morventil-capture --time HH:MM:SS.hh"},
        {"--time 13:45:30.25 --png {dir}/screen.png --help", "Usage: morventil-capture"},
        {"--version", "morventil-capture " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n"},
        {"--vers", "morventil-capture " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arguments: " + c.Args);
        const Outcome outcome = Run(Words(c.Args));
        EXPECT_EQ(outcome.Status, 0);
        EXPECT_EQ(outcome.Errors, "");
        EXPECT_TRUE(outcome.Output.starts_with(c.Begins)) << outcome.Output;
        EXPECT_TRUE(fs::is_empty(Dir));
    }
    EXPECT_EQ(Run({"--version"}).Output, "morventil-capture " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n");
}

// The options --help lists: "  --name ..." at the start of a line.
std::vector<std::string> OptionsListed(const std::string& help) {
    std::vector<std::string> options;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("  --")) options.push_back(line.substr(2, line.find_first_of(" =", 2) - 2));
    return options;
}

TEST_F(CaptureTool, TheManualPageIsCleanAndDescribesEveryOption) {
    const std::vector<std::string> options = OptionsListed(Run({"--help"}).Output);
    EXPECT_EQ(options.size(), 14u);
    const std::string page = Contents(MANUAL_PAGE);
    for (std::string option : options) {
        SCOPED_TRACE(option);
        // In roff, each hyphen of an option is written \-.
        for (size_t at = 0; (at = option.find('-', at)) != std::string::npos; at += 2) option.insert(at, "\\");
        const bool entry = page.find(".TP\n.B " + option) != std::string::npos ||
                           page.find(".TP\n.BI " + option) != std::string::npos;
        EXPECT_TRUE(entry) << "no entry for it";
    }
    EXPECT_NE(page.find(".SH WARNING"), std::string::npos);
    // The measured figure, as everywhere else (roff keeps "99 %" on one line).
    std::string figure = MORVENTIL_FLASH_FIGURE;
    figure.replace(figure.find(" %"), 2, "\\ %");
    EXPECT_NE(page.find("\nThe picture flashes " + figure), std::string::npos);
    EXPECT_NE(Run({"--help"}).Output.find("WARNING: the picture flashes " MORVENTIL_FLASH_FIGURE), std::string::npos);
    EXPECT_NE(page.find(MORVENTIL_VERSION), std::string::npos);
    // groff's own checks: every warning on, nothing printed.
    if (access("/usr/bin/groff", X_OK) != 0) GTEST_SKIP() << "no groff here to check the page with";
    const pid_t child = Start({"-man", "-ww", "-z", MANUAL_PAGE}, false, "/usr/bin/groff");
    const Outcome groff = Wait(child);
    EXPECT_EQ(groff.Status, 0);
    EXPECT_EQ(groff.Errors, "");
}

TEST_F(CaptureTool, FlashToolPrintsTheFiguresOfARun) {
    const auto flash = [this](const std::string& args) { return Wait(Start(Words(args), false, FLASH_TOOL)); };
    const Outcome run = flash("--time 13:45:30.25 --seconds=1.5");
    EXPECT_EQ(run.Status, 1);  // the full effect is over the limit
    EXPECT_EQ(run.Errors, "");
    const std::string lines[] = {"time: 13:45:30.25\n",
                                 "frames: 105 (1.5 s at 70.086 a second)\n",
                                 "general flashes: ",
                                 "red flashes by WCAG 2.2 (u'v'): ",
                                 "red flashes by ITU-R BT.1702 (saturated red): ",
                                 "flashing area: ",
                                 "three flashes or below threshold: fails\n"};
    for (const std::string& line : lines) EXPECT_NE(run.Output.find(line), std::string::npos) << run.Output;

    EXPECT_EQ(flash("--version").Output, "morventil-flash " MORVENTIL_VERSION "\n" MORVENTIL_LICENCE "\n");
    EXPECT_TRUE(flash("--help").Output.starts_with("Usage: morventil-flash --time HH:MM:SS.hh"));
    for (const std::string args : {"", "--seconds 3", "--time 13:45:30.25 --seconds 0", "--time 13:45:30.25 x"}) {
        SCOPED_TRACE("arguments: " + args);
        const Outcome bad = flash(args);
        EXPECT_EQ(bad.Status, 2);
        EXPECT_EQ(std::count(bad.Errors.begin(), bad.Errors.end(), '\n'), 1) << bad.Errors;
        EXPECT_EQ(bad.Output, "");
    }
}

}  // namespace
