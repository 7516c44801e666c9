// The run from start-up to exit code: the VGA check, the other start-up
// failures, the whole run ending with the key still queued, and a
// Ctrl-Break turning the end into 255.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/emulated/emulated.h"
#include "program/app/morventil.h"
#include "program/library/graph.h"
#include "program/library/runtime.h"
#include "program/palette/sweeps.h"
#include "program/scene/bars.h"
#include "tests/unit/support.h"

namespace {

// Writes to standard error, just before the process ends, what the run left:
// the display mode, the keystrokes still queued, BarSteps, the number of
// colour-table writes, and whether the signal handlers were given back.
void ReportAtExit(uint8_t) {
    struct sigaction interrupt, fault;
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGFPE, nullptr, &fault);
    const bool restored = interrupt.sa_handler == SIG_DFL && fault.sa_handler == SIG_DFL;
    char line[128];
    const int n = snprintf(line, sizeof line, "mode=%d keys=%d barsteps=%d writes=%zu restored=%d\n",
                           Emulated::TheVga().Mode, Emulated::KeystrokesQueued(), BarSteps, Rig::Writes().size(),
                           restored);
    (void)!write(2, line, n);
}

class Run : public ::testing::Test {
protected:
    // A run whose console lines go to console and whose standard output goes
    // to out; the script stands in for the devices.
    Emulated::Script Script() {
        Emulated::Script script;
        script.ConsoleFd = console.Fd();
        script.BeforeExit = ReportAtExit;
        script.Time = {13, 45, 30, 25};
        return script;
    }
    Rig::CaptureFile console;
    Rig::CaptureFile out;
};

using RunDeathTest = Run;

TEST_F(RunDeathTest, AnyDisplayButAVgaGetsTheMessageAndExit1InTextMode) {
    for (const int16_t code : {-2, 1, 2, 3, 4, 5, 7}) {
        Rig::CaptureFile console, out;
        Emulated::Script script = Script();
        script.DetectionCode = code;
        script.ConsoleFd = console.Fd();
        Rig::ResetMachine(script);
        EXPECT_EXIT(
            {
                dup2(out.Fd(), 1);
                RunMorventil();
            },
            ::testing::ExitedWithCode(1), "mode=3 .*writes=0 ")
            << "detection code " << code;
        EXPECT_EQ(console.Contents(), "VGA Monitor and Graphics Card Required\n") << code;
        EXPECT_EQ(out.Contents(), "") << code;
    }
}

TEST_F(RunDeathTest, OtherStartUpFailuresExit1AndWriteNothing) {
    struct Case {
        const char* what;
        void (*step)();
        bool memoryShort = false;
    };
    const Case cases[] = {
        {"driver table full",
         [] {
             for (const char* name : {"A", "B", "C", "D"}) {
                 String s = Str("X");
                 s.Text[0] = name[0];
                 InstallUserDriver(s, nullptr);
             }
             InstallVgaDriver();
         }},
        {"driver not installed", [] { RegisterVgaDriver(); }},
        {"graphics already active",
         [] {
             Rig::StartVgaGraphics();
             RegisterVgaDriver();
         }},
        {"no memory for graphics", [] { RunMorventil(); }, true},
    };
    for (const Case& c : cases) {
        Rig::CaptureFile console, out;
        Emulated::Script script = Script();
        script.ConsoleFd = console.Fd();
        script.MemoryShort = c.memoryShort;
        Rig::ResetMachine(script);
        EXPECT_EXIT(
            {
                dup2(out.Fd(), 1);
                c.step();
                fprintf(stderr, "the step went on\n");
                _exit(99);
            },
            ::testing::ExitedWithCode(1), "")
            << c.what;
        EXPECT_EQ(console.Contents(), "") << c.what;
        EXPECT_EQ(out.Contents(), "") << c.what;
    }
}

TEST_F(RunDeathTest, AVgaRunEndsWithExit0InTextModeWithTheKeyQueued) {
    Emulated::Script script = Script();
    script.KeyAtPoll = 3;
    Rig::ResetMachine(script);
    EXPECT_EXIT(
        {
            dup2(out.Fd(), 1);
            RunMorventil();
        },
        ::testing::ExitedWithCode(0), "mode=3 keys=1 barsteps=20 writes=63 restored=1");
    EXPECT_EQ(console.Contents(), "") << "a VGA never gets the message";
    EXPECT_EQ(out.Contents(), "");
}

TEST_F(RunDeathTest, BarStepsIs20WhateverTheTimeOfDay) {
    for (const Machine::TimeOfDay time : {Machine::TimeOfDay{0, 0, 0, 0}, {23, 59, 59, 99}, {7, 3, 41, 60}}) {
        Emulated::Script script = Script();
        script.Time = time;
        script.KeyAtPoll = 1;
        Rig::ResetMachine(script);
        EXPECT_EXIT(RunMorventil(), ::testing::ExitedWithCode(0), "barsteps=20 writes=21 ");
    }
}

// Ctrl-Break is only recorded: the run still waits for the key, then writes
// "^C" and ends with 255, the keyboard emptied.
void BreakOnWrite30(int16_t index, int16_t red, int16_t green, int16_t blue) {
    Rig::RecordWrite(index, red, green, blue);
    if (Rig::Writes().size() == 30) BreakPending = true;
}

TEST_F(RunDeathTest, ACtrlBreakDuringTheRunEndsWith255AfterTheKey) {
    struct Case {
        const char* what;
        void (*onKeyFound)();
        void (*onColourEntry)(int16_t, int16_t, int16_t, int16_t);
    };
    const Case cases[] = {
        {"break as the key is found", [] { BreakPending = true; }, nullptr},
        {"break in the second sweep", nullptr, BreakOnWrite30},
    };
    for (const Case& c : cases) {
        Rig::CaptureFile console;
        Emulated::Script script = Script();
        script.ConsoleFd = console.Fd();
        script.KeyAtPoll = 5;
        script.OnKeyFound = c.onKeyFound;
        script.OnColourEntry = c.onColourEntry;
        Rig::ResetMachine(script);
        EXPECT_EXIT(RunMorventil(), ::testing::ExitedWithCode(255), "mode=3 keys=0 barsteps=20 writes=105 restored=1")
            << c.what;
        EXPECT_EQ(console.Contents(), "^C\n") << c.what;
    }
}

}  // namespace
