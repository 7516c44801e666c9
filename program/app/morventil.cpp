#include "program/app/morventil.h"

#include "program/library/graph.h"
#include "program/library/runtime.h"
#include "program/library/vga256.h"
#include "program/palette/animate.h"
#include "program/scene/bars.h"
#include "program/scene/title.h"

namespace {
constexpr String DriverName = Str("VGA256");
constexpr String DriverPath = Str("C:\\COMPPG\\KW\\DRV\\VGA256.DRV");
constexpr String VgaRequired = Str("VGA Monitor and Graphics Card Required");
}  // namespace

int16_t DetectVga() {
    int16_t DetectedDriver;
    int16_t DetectedMode;
    DetectGraph(DetectedDriver, DetectedMode);
    if (DetectedDriver == HardwareVga) return 1;
    WriteConsoleLine(VgaRequired);
    HaltProgram(1);
}

void InstallVgaDriver() {
    if (InstallUserDriver(DriverName, DetectVga) < 0) HaltProgram(1);
}

void RegisterVgaDriver() {
    if (RegisterDriverImage(Vga256DriverImage) < 0) HaltProgram(1);
}

void StartGraphics() {
    int16_t DriverCode = Autodetection;
    int16_t GraphicsMode;  // filled by InitGraph under autodetection
    InitGraph(DriverCode, GraphicsMode, DriverPath);
    if (GraphResult() != ResultSuccess) HaltProgram(1);
}

void RunMorventil() {
    StartRunTime();
    ReadyGraphics();
    InstallVgaDriver();
    RegisterVgaDriver();
    StartGraphics();
    DrawBars();
    DrawTitle();
    RevealPalette();
    AnimatePalette();
    CloseGraph();
    HaltProgram(0);
}
