// The replay the tools and the DOS test programs use against the program
// itself: from the same clock, the program's run up to the key after sweep N
// and the replay's scene and N sweeps make the same colour-table writes in
// the same order and leave the same video memory, palette registers,
// components and generator state.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/emulated/emulated.h"
#include "program/app/morventil.h"
#include "program/library/runtime.h"
#include "program/palette/animate.h"
#include "program/palette/sweeps.h"
#include "program/scene/bars.h"
#include "replay/replay.h"
#include "tests/unit/support.h"

namespace {

// What a run leaves that the replay must match, as bytes: the colour-table
// writes, then the rest.
struct State {
    std::vector<Rig::ColourWrite> Writes;
    std::string Rest;
};

std::string Bytes(const void* data, size_t size) { return {static_cast<const char*>(data), size}; }

std::string Encode() {
    const Emulated::Vga& vga = Emulated::TheVga();
    const uint32_t count = static_cast<uint32_t>(Rig::Writes().size());
    return Bytes(&count, sizeof count) + Bytes(Rig::Writes().data(), count * sizeof(Rig::ColourWrite)) +
           Bytes(vga.VideoMemory, sizeof vga.VideoMemory) + Bytes(vga.PaletteRegisters, sizeof vga.PaletteRegisters) +
           Bytes(&GeneratorState, 4) + Bytes(&Red, 2) + Bytes(&Green, 2) + Bytes(&Blue, 2) + Bytes(&BarSteps, 2) +
           Bytes(&SweepUp, 1) + Bytes(&StepUp, 1);
}

State Decode(const std::string& bytes) {
    State state;
    uint32_t count = 0;
    if (bytes.size() < sizeof count) return state;
    memcpy(&count, bytes.data(), sizeof count);
    const size_t writes = count * sizeof(Rig::ColourWrite);
    if (bytes.size() < sizeof count + writes) return state;
    state.Writes.resize(count);
    memcpy(state.Writes.data(), bytes.data() + sizeof count, writes);
    state.Rest = bytes.substr(sizeof count + writes);
    return state;
}

int StateFd = -1;
void WriteState() {
    const std::string bytes = Encode();
    (void)!write(StateFd, bytes.data(), bytes.size());
}

struct Case {
    Machine::TimeOfDay Time;
    uint32_t Sweeps;
};

using ReplayDeathTest = ::testing::TestWithParam<Case>;

TEST_P(ReplayDeathTest, MakesTheProgramsCallsUpToTheKey) {
    const Case c = GetParam();
    Emulated::Script script;
    script.Time = c.Time;

    // The program, in a child: its state as the first poll finds the key.
    Rig::CaptureFile program;
    StateFd = program.Fd();
    script.KeyAtPoll = c.Sweeps;
    script.OnKeyFound = WriteState;
    Rig::ResetMachine(script);
    EXPECT_EXIT(RunMorventil(), ::testing::ExitedWithCode(0), "");

    // The replay, here.
    script.KeyAtPoll = 0;
    script.OnKeyFound = nullptr;
    Rig::ResetMachine(script);
    Replay::StartScene();
    Replay::StartSweeps();
    for (uint32_t sweep = 0; sweep < c.Sweeps; ++sweep) Replay::Sweep();

    const State ran = Decode(program.Contents()), replayed = Decode(Encode());
    ASSERT_EQ(ran.Writes.size(), replayed.Writes.size()) << "colour-table writes";
    for (size_t i = 0; i < ran.Writes.size(); ++i)
        ASSERT_EQ(ran.Writes[i], replayed.Writes[i]) << "colour-table write " << i;
    EXPECT_TRUE(ran.Rest == replayed.Rest)
        << "video memory, palette registers, generator, components or sweep flags differ";
}

// Named after the clock and the sweeps: At134530_25_3Sweeps.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    char name[48];
    snprintf(name, sizeof name, "At%02d%02d%02d_%02d_%uSweeps", c.Time.Hours, c.Time.Minutes, c.Time.Seconds,
             c.Time.Hundredths, static_cast<unsigned>(c.Sweeps));
    return name;
}

INSTANTIATE_TEST_SUITE_P(Clocks, ReplayDeathTest,
                         ::testing::Values(Case{{13, 45, 30, 25}, 3}, Case{{9, 15, 2, 50}, 50}, Case{{0, 0, 0, 0}, 1},
                                           Case{{23, 59, 59, 99}, 200}),
                         CaseName);

}  // namespace
