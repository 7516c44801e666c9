// morventil-watch: a full-screen program as a user meets it, timed from the
// outside on an X display: the desktop program, or DOSBox running the DOS one.
//
//   morventil-watch [--server PID] [--also PID] SECONDS PROGRAM [ARGUMENT...]
//
// Starts PROGRAM, watches the screen until its window is mapped and then
// until the picture is revealed (the screen's middle column shows the nested
// frames: at least RevealColours colours other than black, which no text
// screen has), lets it animate until SECONDS after the start, presses a key
// through the XTest extension and waits for the process to end. Prints one
// line:
//   window_ms reveal_ms cpu_percent peak_kib key_to_exit_ms animating_cpu_percent
//   server_cpu_percent wakeups_per_second
// window_ms from the start to the window, reveal_ms from the window to the
// revealed picture, cpu_percent the process's CPU time over its wall time
// (start-up and exit included), peak_kib its peak resident memory,
// key_to_exit_ms from the key press to the process's end. The last three
// cover the animation alone, from one second after the reveal to the key:
// animating_cpu_percent the process's CPU time over wall time, the X
// server's the same (the server is the process at the other end of this
// tool's connection, or PID), and how often the process's threads woke from
// a wait (voluntary context switches) per second. With --also, a ninth
// figure: that process's CPU while animating (Wine's wineserver, which does
// part of every Windows program's work), else -1.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <set>

#include "measure/process_cpu.h"
#include "platform/desktop/descriptors.h"

extern char** environ;

namespace {

using Measure::CpuMs;
using Measure::ServerOf;

// The nested frames show 21 colours down the middle of the screen; a text
// screen, DOSBox's included, a handful.
constexpr size_t RevealColours = 8;

double NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A window listed by the tree may be gone when its attributes are asked
// (Wine's start makes and destroys windows of its own): not shown.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

bool WindowShown(Display* display, Window root) {
    Window parent, *children = nullptr;
    Window rootReturn;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable) shown = true;
    }
    if (children != nullptr) XFree(children);
    return shown;
}

// How many colours other than black the screen's middle column shows.
size_t ColoursDownTheMiddle(Display* display, Window root, int width, int height) {
    XImage* image = XGetImage(display, root, width / 2, 0, 1, height, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < height; ++y) {
        const unsigned long pixel = XGetPixel(image, 0, y) & 0xFFFFFF;
        if (pixel != 0) colours.insert(pixel);
    }
    XDestroyImage(image);
    return colours.size();
}

// The process's waits that ended so far: the voluntary context switches of
// all its threads.
long Wakeups(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
    DIR* tasks = opendir(path);
    if (tasks == nullptr) return 0;
    long total = 0;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        char status[96];
        snprintf(status, sizeof status, "%s/%s/status", path, task->d_name);
        FILE* f = fopen(status, "r");
        if (f == nullptr) continue;
        char line[128];
        long n = 0;
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "voluntary_ctxt_switches: %ld", &n) == 1) total += n;
        fclose(f);
    }
    closedir(tasks);
    return total;
}

void Pause() {
    const timespec t{0, 200000};
    nanosleep(&t, nullptr);
}

int Usage() {
    fprintf(stderr, "usage: morventil-watch [--server PID] [--also PID] SECONDS PROGRAM [ARGUMENT...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The figures go to standard output, which the display connection may not take.
    Host::OpenStandardDescriptors();
    int first = 1;
    pid_t server = 0, also = 0;
    for (; argc > first + 1 && strncmp(argv[first], "--", 2) == 0; first += 2) {
        if (strcmp(argv[first], "--server") == 0) server = atoi(argv[first + 1]);
        else if (strcmp(argv[first], "--also") == 0) also = atoi(argv[first + 1]);
        else return Usage();
    }
    if (argc - first < 2) return Usage();
    const double seconds = atof(argv[first]);
    if (seconds <= 0) return Usage();
    char** const program = argv + first + 1;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "morventil-watch: no X display\n");
        return 2;
    }
    if (server == 0) server = ServerOf(display);
    XSetErrorHandler(IgnoreError);
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));

    const double start = NowMs();
    // The report is this tool's standard output; the program's goes nowhere.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child;
    const int spawned = posix_spawnp(&child, program[0], &quiet, nullptr, program, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        fprintf(stderr, "morventil-watch: cannot start %s: %s\n", program[0], strerror(spawned));
        return 2;
    }
    double window = -1, reveal = -1;
    int status = 0;
    rusage usage{};
    // A program that ends before it has shown its picture ends the watch.
    auto ended = [&] { return wait4(child, &status, WNOHANG, &usage) == child; };
    bool gone = false;
    while (window < 0 && NowMs() - start < 10000 && !(gone = ended())) {
        if (WindowShown(display, root)) window = NowMs();
        else Pause();
    }
    while (window >= 0 && reveal < 0 && NowMs() - start < 10000 && !(gone = ended())) {
        if (ColoursDownTheMiddle(display, root, width, height) >= RevealColours) reveal = NowMs();
        else Pause();
    }
    if (gone) {
        fprintf(stderr, "morventil-watch: %s ended before its picture showed\n", program[0]);
        return 1;
    }
    while (NowMs() - (reveal >= 0 ? reveal : start) < 1000) usleep(10000);
    const double animatingFrom = NowMs();
    const double cpuFrom = CpuMs(child), serverFrom = server ? CpuMs(server) : 0, alsoFrom = also ? CpuMs(also) : 0;
    const long wakeupsFrom = Wakeups(child);
    while (NowMs() - start < seconds * 1000) usleep(10000);
    const double animating = NowMs() - animatingFrom;
    const double animatingCpu = 100 * (CpuMs(child) - cpuFrom) / animating;
    const double serverCpu = server ? 100 * (CpuMs(server) - serverFrom) / animating : -1;
    const double alsoCpu = also ? 100 * (CpuMs(also) - alsoFrom) / animating : -1;
    const double wakeups = (Wakeups(child) - wakeupsFrom) * 1000 / animating;

    const KeyCode space = XKeysymToKeycode(display, XK_space);
    const double key = NowMs();
    XTestFakeKeyEvent(display, space, True, CurrentTime);
    XTestFakeKeyEvent(display, space, False, CurrentTime);
    XFlush(display);
    wait4(child, &status, 0, &usage);
    const double end = NowMs();

    const double cpu = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
                       usage.ru_stime.tv_usec / 1e3;
    printf("%.1f %.1f %.2f %ld %.1f %.2f %.2f %.0f", window - start, reveal - window, 100 * cpu / (end - start),
           usage.ru_maxrss, end - key, animatingCpu, serverCpu, wakeups);
    if (also) printf(" %.2f", alsoCpu);
    printf("\n");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && reveal >= 0 ? 0 : 1;
}
