// morventil-bench: what the emulated adapter costs, piece by piece.
//
//   SetRGBPalette    one colour-table write through the graphics interface
//                    and the adapter, with the bus time at zero (no beam)
//   Sweep            one sweep of 21 writes; with the 1991 bus time the beam
//                    also draws the 26 lines it crosses
//   DrawFrame        the beam drawing one whole 400-line frame of the scene
//   ScaleFrame       one frame scaled to the 1280x960 picture, in memory
//   PresentFrame     one frame handed to a window the way the program shows
//                    it: route:1 scales the rows here (320 wide, into shared
//                    memory) and the X server widens them (on X11 with RENDER
//                    and MIT-SHM), route:2 scales the whole picture here onto
//                    SDL's window surface. shown:0 on a hidden window, what
//                    this process spends; shown:1 on a shown one, waiting for
//                    the X server each time, so the server's part is in the
//                    (wall) time. height:1024 is a 1280x1024 window (1280x960
//                    picture, widened in one nearest pass), height:1080 a
//                    1440x1080 one (nearest, then a blend across). SDL's
//                    offscreen driver, and only the surface, when there is no
//                    display.
//
// The clock runs free: nothing is paced to wall time.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "palette/sweeps.h"
#include "platform/graph.h"
#include "platform/emulated/emulated.h"
#include "platform/emulated/scaler.h"
#include "platform/host/descriptors.h"
#include "platform/host/presenter.h"
#include "platform/runtime.h"
#include "app/morventil.h"
#include "scene/bars.h"
#include "scene/title.h"

namespace {

// Graphics started on the scripted adapter, the scene drawn and revealed.
void StartScene(uint32_t portWriteDots) {
    Emulated::Script script;
    Emulated::UseScript(script);
    ReadyGraphics();
    Emulated::TheVga().SetMode(0x03);
    GeneratorState = 0;
    InstallVgaDriver();
    RegisterVgaDriver();
    StartGraphics();
    DrawBars();
    DrawTitle();
    RevealPalette();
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
    return {vga.CompletedFrame(), vga.CompletedFrame() + Emulated::Vga::FramePixels};
}

void ScaleFrame(benchmark::State& state) {
    const std::vector<uint32_t> frame = AnimatedFrame();
    Emulated::Scaler scaler;
    scaler.Resize(1280, 960);
    std::vector<uint32_t> out(1280 * 960);
    for (auto _ : state) {
        scaler.Draw(frame.data(), out.data(), 1280);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(ScaleFrame);

// A hidden window stays off the screen, so the X server draws nothing on it;
// a shown one gets the whole picture, and the loop then waits for the server
// each time so that its work is timed too (wall time).
void PresentFrame(benchmark::State& state) {
    const std::vector<uint32_t> frame = AnimatedFrame();
    const auto route = static_cast<Host::Presenter::Route>(state.range(0));
    const bool shown = state.range(1) != 0;
    const int height = static_cast<int>(state.range(2));
    const int width = height == 1024 ? 1280 : height * 4 / 3;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, width, height,
                                          shown ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_HIDDEN);
    Host::Presenter presenter;
    if (window == nullptr || !presenter.Attach(window, route)) {
        state.SkipWithError(SDL_GetError());
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    Display* x = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (shown && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) x = info.info.x11.display;
    const bool server = presenter.Using() == Host::Presenter::Route::XRender;
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + (server ? " xrender" : " surface") +
                   (x != nullptr ? " shown+sync" : " hidden"));
    for (auto _ : state) {
        presenter.Present(frame.data());
        if (x != nullptr) XSync(x, False);
    }
    presenter.Attach(nullptr);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(PresentFrame)
    ->ArgNames({"route", "shown", "height"})
    ->ArgsProduct({{static_cast<int>(Host::Presenter::Route::XRender), static_cast<int>(Host::Presenter::Route::Surface)},
                   {0, 1},
                   {1024, 1080}})
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The report goes to standard output, which no display connection may take.
    Host::OpenStandardDescriptors();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
