// morventil-bench: what the emulated adapter costs, piece by piece.
//
//   SetRGBPalette    one colour-table write through the graphics interface
//                    and the adapter, with the bus time at zero (no beam)
//   Sweep            one sweep of 21 writes; with the 1991 bus time the beam
//                    also draws the 26 lines it crosses
//   DrawFrame        the beam drawing one whole 400-line frame of the scene
//   ScaleFrame       one frame scaled to the 1280x960 picture, in memory
//   PresentFrame     one frame scaled onto a hidden window's surface and
//                    handed to the display (SDL's offscreen driver when there
//                    is no display)
//
// The clock runs free: nothing is paced to wall time.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "palette/sweeps.h"
#include "platform/graph.h"
#include "platform/host/host.h"
#include "platform/host/scaler.h"
#include "platform/host/window.h"
#include "platform/runtime.h"
#include "app/morventil.h"
#include "scene/bars.h"
#include "scene/title.h"

namespace {

// Graphics started on the scripted adapter, the scene drawn and revealed.
void StartScene(uint32_t portWriteDots) {
    Host::Script script;
    Host::UseScript(script);
    ReadyGraphics();
    Host::TheVga().SetMode(0x03);
    GeneratorState = 0;
    InstallVgaDriver();
    RegisterVgaDriver();
    StartGraphics();
    DrawBars();
    DrawTitle();
    RevealPalette();
    Red = Green = Blue = 2000;
    Host::TheVga().PortWriteDots = portWriteDots;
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
BENCHMARK(Sweep)->ArgName("bus")->Arg(0)->Arg(Host::PortWriteDotsOf1991);

void DrawFrame(benchmark::State& state) {
    StartScene(Host::PortWriteDotsOf1991);
    Host::Vga& vga = Host::TheVga();
    for (auto _ : state) {
        vga.Elapse(Host::DotsPerFrame);
        vga.Scan();
    }
    state.SetItemsProcessed(state.iterations() * Host::VisibleLines);  // lines
}
BENCHMARK(DrawFrame);

// A frame of the running animation: bands of different sweeps.
std::vector<uint32_t> AnimatedFrame() {
    StartScene(Host::PortWriteDotsOf1991);
    Host::Vga& vga = Host::TheVga();
    for (int i = 0; i < 40; ++i) SweepPalette(i % 3 == 0, i % 2 == 0, static_cast<uint8_t>(1 + i % 3));
    vga.Elapse(Host::DotsPerFrame);
    vga.Scan();
    return {vga.CompletedFrame(), vga.CompletedFrame() + Host::Vga::FramePixels};
}

void ScaleFrame(benchmark::State& state) {
    const std::vector<uint32_t> frame = AnimatedFrame();
    Host::Scaler scaler;
    scaler.Resize(1280, 960);
    std::vector<uint32_t> out(1280 * 960);
    for (auto _ : state) {
        scaler.Draw(frame.data(), out.data(), 1280);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(ScaleFrame);

void PresentFrame(benchmark::State& state) {
    const std::vector<uint32_t> frame = AnimatedFrame();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 1024, SDL_WINDOW_HIDDEN);
    Host::Presenter presenter;
    if (window == nullptr || !presenter.Attach(window)) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    state.SetLabel(SDL_GetCurrentVideoDriver());
    for (auto _ : state) presenter.Present(frame.data());
    presenter.Attach(nullptr);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(PresentFrame);

}  // namespace

BENCHMARK_MAIN();
