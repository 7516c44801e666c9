// morventil-dump: the state of the emulated VGA after a given number of
// sweeps, for comparing byte for byte with the same run on a DOS machine.
//
//   morventil-dump SWEEPS FILE
//
// Runs the program itself (start-up, bars, title, reveal, animation) on the
// emulated adapter with no window, the clock reading 13:45:30.25 (generator
// state 504958253) and the key found after sweep SWEEPS (1 or more). At that
// moment, before CloseGraph, FILE gets 64000 bytes of video memory (the
// 200 rows of mode 13h, top row first), then the 256 colour-table entries as
// red, green, blue, one 6-bit value a byte: 64768 bytes in all.
//
// Exit status: the program's own exit code; 2 for a malformed command line,
// 3 when FILE cannot be written, each with one line on standard error.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "capture/options.h"
#include "platform/desktop/descriptors.h"
#include "platform/emulated/emulated.h"
#include "program/app/morventil.h"

namespace {

constexpr int UsageStatus = 2;
constexpr int OutputStatus = 3;
constexpr int ScreenBytes = Emulated::Vga::Width * Emulated::Vga::Height;
constexpr Machine::TimeOfDay DumpTime = {13, 45, 30, 25};

std::string DumpPath;
bool DumpFailed = false;

void Complain(const std::string& line) { fprintf(stderr, "morventil-dump: %s\n", line.c_str()); }

void DumpAdapter() {
    const Emulated::Vga& vga = Emulated::TheVga();
    uint8_t table[256 * 3];
    for (int i = 0; i < 256; ++i) {
        table[3 * i] = vga.ColourTable[i].Red;
        table[3 * i + 1] = vga.ColourTable[i].Green;
        table[3 * i + 2] = vga.ColourTable[i].Blue;
    }
    FILE* file = fopen(DumpPath.c_str(), "wb");
    if (file == nullptr) {
        Complain("cannot write " + DumpPath + ": " + strerror(errno));
        DumpFailed = true;
        return;
    }
    const bool written = fwrite(vga.VideoMemory, 1, ScreenBytes, file) == ScreenBytes &&
                         fwrite(table, 1, sizeof table, file) == sizeof table;
    const bool closed = fclose(file) == 0;
    if (!written || !closed) {
        Complain("cannot write " + DumpPath + ": " + strerror(errno));
        DumpFailed = true;
    }
}

// The process ends right after this with _exit; the file is closed by then.
void Finish(uint8_t) {
    if (DumpFailed) _exit(OutputStatus);
}

}  // namespace

int main(int argc, char** argv) {
    Host::OpenStandardDescriptors();
    if (argc != 3) {
        Complain("usage: morventil-dump SWEEPS FILE");
        return UsageStatus;
    }
    const auto sweeps = Capture::ParseCount(argv[1]);
    if (!sweeps) {
        Complain(std::string("SWEEPS: bad value '") + argv[1] + "', expected a count of 1 or more");
        return UsageStatus;
    }
    DumpPath = argv[2];
    if (DumpPath.empty()) {
        Complain("FILE: empty path");
        return UsageStatus;
    }

    Emulated::Script script;
    script.Time = DumpTime;
    script.KeyAtPoll = *sweeps;  // one poll after each sweep
    script.OnKeyFound = DumpAdapter;
    script.BeforeExit = Finish;
    Emulated::UseScript(script);
    RunMorventil();
}
