// morventil-watch: the desktop program as a user meets it, timed from the
// outside on an X display.
//
//   morventil-watch PROGRAM SECONDS
//
// Starts PROGRAM, watches the screen until its window is mapped and then
// until the picture is revealed (the first pixel of the outermost bar that
// is not black), lets it animate until SECONDS after the start, presses a
// key through the XTest extension and waits for the process to end. Prints one line:
//   window_ms reveal_ms cpu_percent peak_kib key_to_exit_ms animating_cpu_percent
// window_ms from the start to the window, reveal_ms from the window to the
// revealed picture, cpu_percent the process's CPU time over its wall time
// (start-up and exit included), peak_kib its peak resident memory,
// key_to_exit_ms from the key press (sent through the XTest extension) to the
// process's end, animating_cpu_percent its CPU time over wall time from one
// second after the reveal to the key (the animation alone).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/descriptors.h"

extern char** environ;

namespace {

double NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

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

unsigned long PixelAt(Display* display, Window root, int x, int y) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// The CPU time the process has used so far, in milliseconds.
double CpuMs(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr) return 0;
    unsigned long user = 0, system = 0;
    // Fields 14 and 15 (utime, stime) after the command's name in parentheses.
    const int got = fscanf(f, "%*d (%*[^)]) %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                           &user, &system);
    fclose(f);
    return got == 2 ? (user + system) * 1e3 / sysconf(_SC_CLK_TCK) : 0;
}

void Pause() {
    const timespec t{0, 200000};
    nanosleep(&t, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // The figures go to standard output, which the display connection may not take.
    Host::OpenStandardDescriptors();
    if (argc != 3) {
        fprintf(stderr, "usage: morventil-watch PROGRAM SECONDS\n");
        return 2;
    }
    const double seconds = atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "morventil-watch: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    // Inside the outermost bar: the top of the 4:3 picture, half way across.
    const int pictureHeight = width * 3 > height * 4 ? height : width * 3 / 4;
    const int sampleX = width / 2, sampleY = (height - pictureHeight) / 2 + pictureHeight / 100;

    const double start = NowMs();
    pid_t child;
    char* const childArgv[] = {argv[1], nullptr};
    if (posix_spawn(&child, argv[1], nullptr, nullptr, childArgv, environ) != 0) {
        perror("morventil-watch");
        return 2;
    }
    double window = -1, reveal = -1;
    while (window < 0 && NowMs() - start < 5000) {
        if (WindowShown(display, root)) window = NowMs();
        else Pause();
    }
    while (window >= 0 && reveal < 0 && NowMs() - start < 5000) {
        if (PixelAt(display, root, sampleX, sampleY) != 0) reveal = NowMs();
        else Pause();
    }
    while (NowMs() - (reveal >= 0 ? reveal : start) < 1000) usleep(10000);
    const double animatingFrom = NowMs();
    const double animatingCpuFrom = CpuMs(child);
    while (NowMs() - start < seconds * 1000) usleep(10000);
    const double animatingCpu = 100 * (CpuMs(child) - animatingCpuFrom) / (NowMs() - animatingFrom);

    const KeyCode space = XKeysymToKeycode(display, XK_space);
    const double key = NowMs();
    XTestFakeKeyEvent(display, space, True, CurrentTime);
    XTestFakeKeyEvent(display, space, False, CurrentTime);
    XFlush(display);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double end = NowMs();

    const double cpu = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
                       usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    printf("%.1f %.1f %.2f %ld %.1f %.2f\n", window - start, reveal - window,
           100 * cpu / (end - start), usage.ru_maxrss, end - key, animatingCpu);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
