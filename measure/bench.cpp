// morventil-bench: what the emulated adapter costs, piece by piece.
//
//   SetRGBPalette    one colour-table write through the graphics interface
//                    and the adapter, with the bus time at zero (no beam)
//   Sweep            one sweep of 21 writes; with the 1991 bus time the beam
//                    also draws the 26 lines it crosses
//   DrawFrame        the beam drawing one whole 400-line frame of the scene
//   SoftenFrame      the gentle view's softener taking one frame of the
//                    animation (the slew limit and the flash rules' budget
//                    for every pixel), two frames of different sweeps in turn
//   ScaleFrame       one frame scaled to a picture of width x height, in
//                    memory (320 x 960: the rows alone, as the X server's
//                    route makes them)
//   ScaleGentleFrame the same in the gentle view, whose blends are taken in
//                    linear light
//   PresentFrame     one frame put whole on a shown window of height x 4/3
//                    height (a 4:3 picture: a whole multiple across at 960
//                    and 2160, not at 1080) by each route: 1 the X server
//                    widens rows made here, 2 the picture made here and
//                    copied by the X server, 3 SDL's window surface, 4 SDL's
//                    renderer; the X server waited for each time, so its
//                    work is in the (real) time and this process's alone in
//                    the CPU time
//   ShowAnimation    the animation paced to wall time, as the program shows
//                    it, on the same windows: per frame shown, how often
//                    the process woke (wakeups), its CPU time and the X
//                    server's
//   ServerFloor      the X server's CPU for the least it can do with a
//                    changing picture of each size, 60 times a second: fill
//                    it (fill:1) or copy it from shared memory (fill:0)
// DISPLAY must name an X server of at least 2880 x 2160 for the presenting
// cases (measure/measure.sh --bench starts one); a route that cannot be had on
// the display is skipped.
//
// The clock runs free, except in ShowAnimation.
#include <SDL.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "measure/process_cpu.h"
#include "platform/desktop/descriptors.h"
#include "platform/desktop/frames.h"
#include "platform/desktop/presenter.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/gentle.h"
#include "platform/emulated/scaler.h"
#include "platform/emulated/target.h"
#include "platform/unix/x11_image.h"
#include "program/library/graph.h"
#include "program/library/runtime.h"
#include "program/palette/sweeps.h"
#include "replay/replay.h"

namespace {

// Graphics started on the scripted adapter, the scene drawn and revealed.
void StartScene(uint32_t portWriteDots, const Emulated::Script& script = {}) {
    Emulated::UseScript(script);
    ReadyGraphics();
    Emulated::TheVga().SetMode(0x03);
    GeneratorState = 0;
    Replay::StartScene();
    Red = Green = Blue = 2000;
    Emulated::TheVga().PortWriteDots = portWriteDots;
}

void SetRGBPaletteCall(benchmark::State& state) {
    StartScene(0);
    int16_t i = 0;
    for (auto _ : state) {
        SetRGBPalette(75 + (i & 15), i, i, i);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetRGBPaletteCall)->Name("SetRGBPalette/bus:0");

void Sweep(benchmark::State& state) {
    StartScene(static_cast<uint32_t>(state.range(0)));
    bool up = false;
    for (auto _ : state) {
        SweepPalette(up, true, 1);
        up = !up;
    }
}
BENCHMARK(Sweep)->ArgName("bus")->Arg(0)->Arg(Emulated::PortWriteDotsOf1991);

void DrawFrame(benchmark::State& state) {
    StartScene(Emulated::PortWriteDotsOf1991);
    Emulated::Vga& vga = Emulated::TheVga();
    for (auto _ : state) {
        vga.Elapse(Emulated::DotsPerFrame);
        vga.Scan();
    }
    state.SetItemsProcessed(state.iterations() * Emulated::VisibleLines);  // lines
}
BENCHMARK(DrawFrame);

// A frame of the running animation: bands of different sweeps.
std::vector<uint32_t> AnimatedFrame() {
    StartScene(Emulated::PortWriteDotsOf1991);
    Emulated::Vga& vga = Emulated::TheVga();
    for (int i = 0; i < 40; ++i) SweepPalette(i % 3 == 0, i % 2 == 0, static_cast<uint8_t>(1 + i % 3));
    vga.Elapse(Emulated::DotsPerFrame);
    vga.Scan();
    return {vga.BeamFrame(), vga.BeamFrame() + Emulated::Vga::FramePixels};
}

// The gentle view's softener on the running animation: a frame of the beam
// and the sweeps of one frame of the gentle view's slower machine (about a
// sixth of a sweep), made and softened, against the same without softening.
void Soften(benchmark::State& state, bool soften) {
    AnimatedFrame();
    Emulated::Vga& vga = Emulated::TheVga();
    static Emulated::Softener softener;
    softener.Reset();
    uint64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        if (frame % 6 == 0) SweepPalette(frame % 12 == 0, frame % 18 != 0, static_cast<uint8_t>(1 + frame % 3));
        vga.Elapse(Emulated::DotsPerFrame);
        vga.Scan();
        if (soften) softener.Take(vga, vga.FramesCompleted());
        benchmark::DoNotOptimize(softener.Frame());
    }
}
void SoftenFrame(benchmark::State& state) { Soften(state, true); }
void UnsoftenedFrame(benchmark::State& state) { Soften(state, false); }
BENCHMARK(SoftenFrame);
BENCHMARK(UnsoftenedFrame);

void Scale(benchmark::State& state, bool gentle) {
    const std::vector<uint32_t> frame = AnimatedFrame();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Emulated::Scaler scaler;
    // The gentle view's picture has no blends.
    scaler.Resize(width, height, gentle ? Emulated::Scaler::Seams::Nearest : Emulated::Scaler::Seams::Blended);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    for (auto _ : state) {
        scaler.Draw(frame.data(), out.data(), width);
        benchmark::DoNotOptimize(out.data());
    }
}
void ScaleFrame(benchmark::State& state) { Scale(state, false); }
void ScaleGentleFrame(benchmark::State& state) { Scale(state, true); }
BENCHMARK(ScaleFrame)
    ->ArgNames({"width", "height"})
    ->Args({320, 960})
    ->Args({1280, 960})
    ->Args({1440, 1080})
    ->Args({2880, 2160});
BENCHMARK(ScaleGentleFrame)->ArgNames({"width", "height"})->Args({1440, 1080})->Args({640, 480});

// The presenting cases' windows, each the size of its 4:3 picture: a whole
// multiple across (1280 x 960, 2880 x 2160) and not (1440 x 1080).
const std::vector<std::vector<int64_t>> Presenting = {
    {static_cast<int>(Host::Presenter::Route::Server), static_cast<int>(Host::Presenter::Route::Picture),
     static_cast<int>(Host::Presenter::Route::Surface), static_cast<int>(Host::Presenter::Route::Renderer)},
    {960, 1080, 2160}};

// A shown window of height x 4/3 height with the route, on SDL's video.
struct ShownWindow {
    SDL_Window* Window = nullptr;
    Host::Presenter Shows;
    Display* X = nullptr;
    bool Open(benchmark::State& state) {
        const auto route = static_cast<Host::Presenter::Route>(state.range(0));
        const int height = static_cast<int>(state.range(1));
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            state.SkipWithError(SDL_GetError());
            return false;
        }
        Window = SDL_CreateWindow("bench", 0, 0, height * 4 / 3, height, SDL_WINDOW_BORDERLESS);
        if (Window == nullptr || !Shows.Attach(Window, route) || Shows.Using() != route) {
            state.SkipWithError(Window == nullptr ? SDL_GetError() : "the route cannot be had on this display");
            return false;
        }
        ::Window id = 0;
        Host::X11::WindowOf(Window, &X, &id);  // X stays null on another display
        state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + " " + Host::Presenter::Name(route));
        return true;
    }
    ~ShownWindow() {
        Shows.Attach(nullptr);
        if (Window != nullptr) SDL_DestroyWindow(Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// One frame presented whole, the X server waited for each time: the real
// time is this process's work and the server's, the CPU time this
// process's alone.
void PresentFrame(benchmark::State& state) {
    const std::vector<uint32_t> frame = AnimatedFrame();
    ShownWindow shown;
    if (!shown.Open(state)) return;
    for (auto _ : state) {
        shown.Shows.Present(frame.data());
        if (shown.X != nullptr) XSync(shown.X, False);
    }
}
BENCHMARK(PresentFrame)->ArgNames({"route", "height"})->ArgsProduct(Presenting)->UseRealTime();

// The X server's CPU time so far, in milliseconds: the process at the other
// end of the window's connection, when it is on this machine.
double ServerCpuMs(Display* x) {
    const pid_t server = x != nullptr ? Measure::ServerOf(x) : 0;
    return server != 0 ? Measure::CpuMs(server) : 0;
}

// The running animation as the program shows it: sweeps at the 1991 bus
// time, paced to the wall clock, the window served by the pacing as the
// program's own window is (frames.cpp). One iteration is one frame the
// window shows, at the display's refresh (60 Hz under Xvfb). Counters, per
// frame shown: wakeups, how often this process woke from a wait (the
// voluntary context switches); cpu_ms this process's CPU time (also the CPU
// column); server_ms the X server's.
void ShowAnimation(benchmark::State& state) {
    ShownWindow shown;
    if (!shown.Open(state)) return;
    Emulated::Script script;
    script.PaceToWallTime = true;
    script.ServeDisplay = true;
    StartScene(Emulated::PortWriteDotsOf1991, script);
    Host::ShowOn(shown.Window, &shown.Shows);
    uint32_t step = 0;
    auto sweepsUntilShown = [&] {
        const uint64_t shownBefore = Host::FramesShown();
        while (Host::FramesShown() == shownBefore) {
            ++step;
            SweepPalette(step % 5 < 2, step % 3 == 0, static_cast<uint8_t>(1 + step % 3));
        }
    };
    sweepsUntilShown();  // level with wall time
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double serverBefore = ServerCpuMs(shown.X);
    for (auto _ : state) sweepsUntilShown();
    getrusage(RUSAGE_SELF, &after);
    const double frames = static_cast<double>(state.iterations());
    const double cpuMs =
        (after.ru_utime.tv_sec - before.ru_utime.tv_sec + after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1e3 +
        (after.ru_utime.tv_usec - before.ru_utime.tv_usec + after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e3;
    state.counters["wakeups"] = static_cast<double>(after.ru_nvcsw - before.ru_nvcsw) / frames;
    state.counters["cpu_ms"] = cpuMs / frames;
    state.counters["server_ms"] = (ServerCpuMs(shown.X) - serverBefore) / frames;
    Host::ShowOn(nullptr, nullptr);
}
BENCHMARK(ShowAnimation)->ArgNames({"route", "height"})->ArgsProduct(Presenting)->UseRealTime()->MinTime(3);

// The least an X server without a graphics card can do for a picture that
// changes, on the same windows: fill:1 fills the picture's area with one
// colour, a new one each time (writing each pixel once), fill:0 copies a
// picture of that size from shared memory (reading and writing each pixel
// once), at 60 a second like the display. Counter: server_ms, the X
// server's CPU time each time.
void ServerFloor(benchmark::State& state) {
    const bool fill = state.range(0) != 0;
    const int height = static_cast<int>(state.range(1)), width = height * 4 / 3;
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    const int screen = DefaultScreen(x);
    XSetWindowAttributes unmanaged{};
    unmanaged.override_redirect = True;
    const ::Window window = XCreateWindow(x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(width),
                                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                          CWOverrideRedirect, &unmanaged);
    XMapWindow(x, window);
    GC gc = XCreateGC(x, window, 0, nullptr);
    Host::X11::SharedImage image;
    if (!fill && !image.Create(x, DefaultVisual(x, screen), DefaultDepth(x, screen), width, height)) {
        state.SkipWithError("no MIT-SHM");
    } else {
        if (!fill) std::fill(image.Pixels(), image.Pixels() + static_cast<size_t>(width) * height, 0xFF336699u);
        XSync(x, False);
        const double serverBefore = ServerCpuMs(x);
        unsigned long colour = 0;
        uint64_t due = Emulated::Target::WallNs();
        for (auto _ : state) {
            if (fill) {
                XSetForeground(x, gc, colour += 0x010203);
                XFillRectangle(x, window, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
            } else {
                image.Put(window, gc, 0, height - 1, 0, 0);
            }
            XSync(x, False);
            due += 1000000000ull / 60;
            const uint64_t now = Emulated::Target::WallNs();
            if (due > now) {
                const timespec t{0, static_cast<long>(due - now)};
                nanosleep(&t, nullptr);
            }
        }
        state.counters["server_ms"] = (ServerCpuMs(x) - serverBefore) / static_cast<double>(state.iterations());
    }
    image.Release();
    XFreeGC(x, gc);
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}
BENCHMARK(ServerFloor)
    ->ArgNames({"fill", "height"})
    ->ArgsProduct({{1, 0}, {960, 1080, 2160}})
    ->UseRealTime()
    ->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
    // The report goes to standard output, which no display connection may take.
    Host::OpenStandardDescriptors();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
