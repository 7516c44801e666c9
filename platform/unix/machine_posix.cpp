// The run-time machine on a Unix desktop: the local clock, the controlling
// terminal as the text screen, POSIX signals as the break, Ctrl-C and fault
// handlers, and the process exit. The keyboard buffer, fed by the window, is
// the emulated PC's (platform/emulated/machine_emulated.cpp).
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/desktop/host.h"
#include "platform/emulated/emulated.h"
#include "platform/unix/default_action.h"
#include "program/library/machine.h"
#include "program/library/runtime.h"

extern "C" char __executable_start;  // where the linker put the program's first byte

namespace Machine {

namespace {

constexpr int TakenSignals[] = {SIGINT, SIGTERM, SIGFPE, SIGSEGV};
struct sigaction Saved[sizeof TakenSignals / sizeof TakenSignals[0]];
bool HandlersTaken = false;
alignas(16) char AlternateStack[64 * 1024];
uintptr_t StackTop = 0;

void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// "Runtime error NNN at SSSS:OOOO." on standard output, the address being the
// faulting instruction's offset in the program, split into two 16-bit halves.
[[noreturn]] void RuntimeError(int number, uintptr_t address) {
    const uintptr_t offset = address - reinterpret_cast<uintptr_t>(&__executable_start);
    char line[64];
    const int length = snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\n", number,
                                static_cast<unsigned>(offset >> 16 & 0xFFFF), static_cast<unsigned>(offset & 0xFFFF));
    WriteAll(1, line, static_cast<size_t>(length));
    HaltProgram(static_cast<uint16_t>(number));
}

uintptr_t FaultingInstruction(siginfo_t* info, void* context) {
    (void)info;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
#else
    (void)context;
    return reinterpret_cast<uintptr_t>(info->si_addr);
#endif
}

bool StackOverflow(const siginfo_t* info) {
    rlimit limit;
    getrlimit(RLIMIT_STACK, &limit);
    const uintptr_t size = limit.rlim_cur == RLIM_INFINITY ? (64u << 20) : limit.rlim_cur;
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    return address <= StackTop && address + size + (1u << 20) >= StackTop;
}

// A signal another process sent (kill, sigqueue, tgkill: si_code SI_USER,
// SI_QUEUE, SI_TKILL and the like, all 0 or below), not one an instruction
// raised. A fault signal sent that way is no fault of the program's: it gets
// the default action, as it would had the handler not been there.
bool Sent(const siginfo_t* info) { return info->si_code <= 0; }

void OnSignal(int signal, siginfo_t* info, void* context) {
    if ((signal == SIGFPE || signal == SIGSEGV) && Sent(info)) Host::EndByDefaultAction(signal);
    switch (signal) {
        case SIGINT:
        case SIGTERM:
            // The operating system's Ctrl-C; the screensaver's end.
            HaltProgram(Host::Bound().EndedFromOutside);
        case SIGFPE: RuntimeError(200, FaultingInstruction(info, context));
        case SIGSEGV:
            // A fault just below the stack is the stack running out; any other
            // fault is not the program's to report: the default action takes it
            // when the faulting instruction runs again.
            if (StackOverflow(info)) RuntimeError(202, FaultingInstruction(info, context));
            ::signal(SIGSEGV, SIG_DFL);
            return;
        default: return;
    }
}

int ConsoleFd() {
    if (Emulated::Scripted()) return Emulated::CurrentScript().ConsoleFd;
    static int fd = -2;
    if (fd == -2) {
        fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) fd = 2;  // no controlling terminal: standard error
    }
    return fd;
}

}  // namespace

void TakeOverHandlers() {
    if (HandlersTaken) return;
    int here;
    StackTop = reinterpret_cast<uintptr_t>(&here);
    stack_t alternate = {};
    alternate.ss_sp = AlternateStack;
    alternate.ss_size = sizeof AlternateStack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof TakenSignals / sizeof TakenSignals[0]; ++i)
        sigaction(TakenSignals[i], &action, &Saved[i]);
    HandlersTaken = true;
}

void RestoreHandlers() {
    if (!HandlersTaken) return;
    for (size_t i = 0; i < sizeof TakenSignals / sizeof TakenSignals[0]; ++i)
        sigaction(TakenSignals[i], &Saved[i], nullptr);
    HandlersTaken = false;
}

TimeOfDay ReadTimeOfDay() {
    if (Emulated::Scripted()) return Emulated::CurrentScript().Time;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    return {static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min), static_cast<uint8_t>(local.tm_sec),
            static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

void WriteTextLine(const char* text, uint8_t length) {
    // The terminal's own line end stands for the text screen's CR LF.
    char line[257];
    memcpy(line, text, length);
    line[length] = '\n';
    WriteAll(ConsoleFd(), line, length + 1u);
}

void ExitProcess(uint8_t status) {
    if (Emulated::Scripted() && Emulated::CurrentScript().BeforeExit != nullptr)
        Emulated::CurrentScript().BeforeExit(status);
    _exit(status);
}

}  // namespace Machine
