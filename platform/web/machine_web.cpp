// The run-time machine in the web page: the page's local clock, the emulated
// PC's text screen as the console, and the end of the run handed back to the
// page. The keyboard buffer, fed by the page's key events, is the emulated
// PC's (platform/emulated/machine_emulated.cpp).
#include "platform/emulated/emulated.h"
#include "platform/emulated/text_screen.h"
#include "platform/web/page.h"
#include "program/library/adapter.h"
#include "program/library/machine.h"

namespace Machine {

namespace {

// The colour of the console's text, taken from the cell under the cursor at
// start, blinking off.
uint8_t ConsoleColour = 0x07;

// The console's line as the PC's text screen takes it, written straight into
// text memory at the cursor: a carriage return goes to the row's start, a line
// feed down a row, and on the bottom row the screen scrolls up, the new row
// blank in the console's colour.
void Put(Emulated::Vga& vga, char c) {
    constexpr int Columns = Emulated::Vga::TextColumns, Rows = Emulated::Vga::TextRows;
    auto NewLine = [&vga]() {
        if (vga.CursorRow + 1 < Rows) {
            ++vga.CursorRow;
            return;
        }
        for (int i = 0; i < Columns * (Rows - 1); ++i) vga.TextCells[i] = vga.TextCells[i + Columns];
        for (int i = Columns * (Rows - 1); i < Columns * Rows; ++i)
            vga.TextCells[i] = static_cast<uint16_t>(ConsoleColour << 8 | ' ');
    };
    if (c == '\r') {
        vga.CursorColumn = 0;
    } else if (c == '\n') {
        NewLine();
    } else {
        vga.TextCells[vga.CursorRow * Columns + vga.CursorColumn] = static_cast<uint16_t>(ConsoleColour << 8 |
                                                                                          static_cast<uint8_t>(c));
        if (++vga.CursorColumn >= Columns) {
            vga.CursorColumn = 0;
            NewLine();
        }
    }
}

}  // namespace

void TakeOverHandlers() {
    // A display left in a graphics mode goes back to text. The page's
    // keyboard gives Ctrl+Break to the emulated BIOS, whose break handler
    // only records it; a page has no Ctrl-C from an operating system, and a
    // fault of the WebAssembly machine ends the run in the page.
    Emulated::Vga& vga = Emulated::TheVga();
    if (vga.Mode != Adapter::TextMode80x25 && vga.Mode != 0x07) Adapter::SetMode(Adapter::TextMode80x25);
    ConsoleColour = static_cast<uint8_t>(
        vga.TextCells[vga.CursorRow * Emulated::Vga::TextColumns + vga.CursorColumn] >> 8 & 0x7F);
}

void RestoreHandlers() {}

TimeOfDay ReadTimeOfDay() {
    if (Emulated::Scripted()) return Emulated::CurrentScript().Time;
    uint8_t now[4];
    PageTimeOfDay(now);
    return {now[0], now[1], now[2], now[3]};
}

void WriteTextLine(const char* text, uint8_t length) {
    Emulated::Vga& vga = Emulated::TheVga();
    for (uint8_t i = 0; i < length; ++i) Put(vga, text[i]);
    Put(vga, '\r');
    Put(vga, '\n');
}

void ExitProcess(uint8_t status) {
    if (Emulated::Scripted() && Emulated::CurrentScript().BeforeExit != nullptr)
        Emulated::CurrentScript().BeforeExit(status);
    const Emulated::Vga& vga = Emulated::TheVga();
    static uint8_t screen[Emulated::TextScreenWidth * Emulated::TextScreenHeight];
    Emulated::RenderTextScreen(vga.TextCells, screen);
    PageEndRun(status, screen, Emulated::TextColours(), vga.TextCells, vga.CursorColumn, vga.CursorRow);
}

}  // namespace Machine
