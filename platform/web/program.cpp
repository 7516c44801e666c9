// The program's ways in from the page: the run itself, and for the page's
// tests the run on a script that hands over the adapter's state.
#include <emscripten.h>

#include "platform/emulated/emulated.h"
#include "platform/emulated/shown.h"
#include "platform/web/page.h"
#include "program/app/morventil.h"

namespace {

constexpr Machine::TimeOfDay DumpTime = {13, 45, 30, 25};

// Video memory (the 200 rows of mode 13h) and the colour table, one 6-bit
// component a byte: the bytes morventil-dump writes.
void HandOverAdapter() {
    const Emulated::Vga& vga = Emulated::TheVga();
    static uint8_t bytes[Emulated::Vga::Width * Emulated::Vga::Height + 256 * 3];
    int n = 0;
    for (int i = 0; i < Emulated::Vga::Width * Emulated::Vga::Height; ++i) bytes[n++] = vga.VideoMemory[i];
    for (const Emulated::Rgb6& entry : vga.ColourTable) {
        bytes[n++] = entry.Red;
        bytes[n++] = entry.Green;
        bytes[n++] = entry.Blue;
    }
    PageTakeDump(bytes, n);
}

// The way the page shows the run, as its visitor chose on the start screen:
// the full effect (0), as the original showed it, or the gentle view (1).
// The one place where the page's choice reaches the emulated PC.
void ChooseView(int gentle) { Emulated::Shown().Choose(gentle != 0 ? Emulated::View::Gentle : Emulated::View::Full); }

}  // namespace

extern "C" {

// The run, on the page's canvas, keyboard and clock, in the view the page
// asks for; it ends through the page (PageEndRun).
EMSCRIPTEN_KEEPALIVE void RunOnPage(int gentle) {
    ChooseView(gentle);
    RunMorventil();
}

// The run with the clock at 13:45:30.25 and the key found after sweep
// `sweeps` (1 or more), with no display: at that moment the page gets the
// adapter's state (PageTakeDump).
EMSCRIPTEN_KEEPALIVE void RunForDump(int sweeps) {
    Emulated::Script script;
    script.Time = DumpTime;
    script.KeyAtPoll = static_cast<uint32_t>(sweeps < 1 ? 1 : sweeps);
    script.OnKeyFound = HandOverAdapter;
    Emulated::UseScript(script);
    RunMorventil();
}
}
