// The run-time services: the generator's exact sequence, the clock seed, the
// keyboard poll, the console line with its break check, and the ways a run
// ends (exit codes, Ctrl-C, a division fault, a fault signal sent from outside).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/emulated/emulated.h"
#include "program/library/runtime.h"
#include "tests/unit/support.h"

namespace {

class RunTime : public ::testing::Test {
protected:
    void SetUp() override { Rig::ResetMachine(); }
};

TEST_F(RunTime, GeneratorStartsFromZero) {
    EXPECT_EQ(RandomBelow(10), 0);
    EXPECT_EQ(GeneratorState, 1u);
    EXPECT_EQ(RandomBelow(25), 6);
    EXPECT_EQ(GeneratorState, 134775814u);
}

TEST_F(RunTime, BoundZeroGivesZeroButStillSteps) {
    GeneratorState = 0;
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(GeneratorState, 1u);
    GeneratorState = 0xFFFFFFFFu;  // the product wraps modulo 2^32
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(GeneratorState, 4160191484u);
}

TEST_F(RunTime, SeedFromClockPacksTheTimeOfDay) {
    struct Case {
        Machine::TimeOfDay time;
        uint32_t state;
    };
    const Case cases[] = {
        {{13, 45, 30, 25}, 504958253u},
        {{23, 59, 59, 99}, 0x3B63173Bu},
        {{0, 0, 0, 0}, 0u},
        {{0, 1, 0, 0}, 1u},
    };
    for (const Case& c : cases) {
        Emulated::Script script;
        script.Time = c.time;
        Emulated::UseScript(script);
        GeneratorState = 12345;
        SeedFromClock();
        EXPECT_EQ(GeneratorState, c.state) << int{c.time.Hours} << ":" << int{c.time.Minutes};
    }
}

TEST_F(RunTime, DrawsAfterTheSeedOf134530Point25) {
    // Each sweep's three draws: direction and sign below 25, channel below 3.
    GeneratorState = 504958253u;
    const uint16_t expected[3][3] = {{18, 8, 1}, {15, 21, 0}, {10, 21, 2}};
    for (const auto& sweep : expected) {
        EXPECT_EQ(RandomBelow(25), sweep[0]);
        EXPECT_EQ(RandomBelow(25), sweep[1]);
        EXPECT_EQ(RandomBelow(3), sweep[2]);
    }
}

TEST_F(RunTime, KeyWaitingPeeksAndIgnoresABreak) {
    EXPECT_FALSE(KeyWaiting());
    BreakPending = true;
    EXPECT_FALSE(KeyWaiting());
    ASSERT_TRUE(Emulated::PushKeystroke(0x1E61));
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(Emulated::KeystrokesQueued(), 1);
    EXPECT_TRUE(BreakPending);
}

// The buffer holds 15 keystrokes, as the BIOS's does: a 16th between two
// polls is dropped, and the 15 waiting stay.
TEST_F(RunTime, AFullKeyboardBufferDropsTheSixteenthKeystroke) {
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(Emulated::PushKeystroke(static_cast<uint16_t>(0x1E61 + i))) << i;
    EXPECT_FALSE(Emulated::PushKeystroke(0x1F73));
    EXPECT_EQ(Emulated::KeystrokesQueued(), 15);
    EXPECT_TRUE(KeyWaiting());
}

TEST_F(RunTime, ConsoleLineGoesToTheConsoleWithALineEnd) {
    Rig::CaptureFile console;
    Emulated::Script script;
    script.ConsoleFd = console.Fd();
    Rig::ResetMachine(script);
    WriteConsoleLine(Str("first"));
    WriteConsoleLine(Str(""));
    EXPECT_EQ(console.Contents(), "first\n\n");
}

// Reports the keyboard buffer just before the process ends.
void NoteQueue(uint8_t) {
    char line[32];
    const int n = snprintf(line, sizeof line, "queued=%d\n", Emulated::KeystrokesQueued());
    (void)!write(2, line, n);
}

using RunTimeDeathTest = RunTime;

// A division the processor carries out, faulting on a divisor of 0 as the
// program's own would: the sanitizer build checks every other division and
// would report this one before the processor could fault.
__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) int16_t Divide(int16_t dividend, int16_t divisor) {
    volatile int16_t d = divisor;
    return static_cast<int16_t>(dividend / d);
}

TEST_F(RunTimeDeathTest, HaltProgramEndsWithTheCodeModulo256) {
    for (const int code : {0, 1, 255, 0x0107}) {
        EXPECT_EXIT(HaltProgram(code), ::testing::ExitedWithCode(code & 0xFF), "") << code;
    }
}

TEST_F(RunTimeDeathTest, ABreakSeenAfterAConsoleLineEndsWith255AndEmptiesTheKeyboard) {
    Rig::CaptureFile console;
    Emulated::Script script;
    script.ConsoleFd = console.Fd();
    script.BeforeExit = NoteQueue;
    Rig::ResetMachine(script);
    Emulated::PushKeystroke(0x1E61);
    BreakPending = true;
    EXPECT_EXIT(WriteConsoleLine(Str("Hello")), ::testing::ExitedWithCode(255), "queued=0");
    EXPECT_EQ(console.Contents(), "Hello\n^C\n");
}

TEST_F(RunTimeDeathTest, ABreakTurnsAnyEndInto255) {
    Rig::CaptureFile console;
    Emulated::Script script;
    script.ConsoleFd = console.Fd();
    Rig::ResetMachine(script);
    BreakPending = true;
    EXPECT_EXIT(HaltProgram(0), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(console.Contents(), "^C\n");
}

TEST_F(RunTimeDeathTest, InterruptAndTerminationEndWith255) {
    for (const int sig : {SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                StartRunTime();
                raise(sig);
            },
            ::testing::ExitedWithCode(255), "")
            << sig;
    }
}

TEST_F(RunTimeDeathTest, DivisionFaultWritesRuntimeError200ToStandardOutput) {
    Rig::CaptureFile out;
    Rig::CaptureFile console;
    Emulated::Script script;
    script.ConsoleFd = console.Fd();
    Rig::ResetMachine(script);
    EXPECT_EXIT(
        {
            dup2(out.Fd(), 1);
            StartRunTime();
            volatile int16_t quotient = Divide(100, 0);
            (void)quotient;
        },
        ::testing::ExitedWithCode(200), "");
    const std::string text = out.Contents();
    EXPECT_EQ(text.rfind("Runtime error 200 at ", 0), 0u) << text;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), ".\n") << text;
    EXPECT_EQ(console.Contents(), "");
}

// A fault signal that another process sends (kill, sigqueue, tgkill) is no
// fault of the program's: it gets the signal's default action, and no
// run-time error line is written.
TEST_F(RunTimeDeathTest, FaultSignalsSentFromOutsideGetTheirDefaultAction) {
    struct Case {
        const char* how;
        int (*send)(int signal);
    };
    const Case cases[] = {
        {"kill", [](int signal) { return kill(getpid(), signal); }},
        {"sigqueue", [](int signal) { return sigqueue(getpid(), signal, sigval{}); }},
        {"tgkill", [](int signal) { return static_cast<int>(syscall(SYS_tgkill, getpid(), gettid(), signal)); }},
    };
    for (const int signal : {SIGFPE, SIGSEGV}) {
        for (const Case& c : cases) {
            Rig::CaptureFile out;
            EXPECT_EXIT(
                {
                    dup2(out.Fd(), 1);
                    StartRunTime();
                    c.send(signal);
                    fprintf(stderr, "the signal was swallowed\n");
                    _exit(99);
                },
                ::testing::KilledBySignal(signal), "")
                << c.how << " " << strsignal(signal);
            EXPECT_EQ(out.Contents(), "") << c.how << " " << strsignal(signal);
        }
    }
}

}  // namespace
