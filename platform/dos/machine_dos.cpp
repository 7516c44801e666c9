// The machine under DOS: the clock through INT 21h, the keyboard buffer
// through INT 16h, the console written straight into text memory at the BIOS
// cursor, the interrupt vectors for Ctrl-Break, Ctrl-C and the divide fault,
// and the stack check the program's own routines make on entry.
#include "program/library/machine.h"

#include "platform/dos/com.h"
#include "platform/dos/realmode.h"
#include "program/library/adapter.h"
#include "program/library/runtime.h"

using namespace RealMode;

// Handlers, entered from the interrupt with only CS known to be the
// program's segment.
extern "C" void BreakHandler();
extern "C" void CtrlCHandler();
extern "C" void DivideHandler();

namespace {

// BIOS data area.
constexpr uint16_t VideoModeByte = 0x49;
constexpr uint16_t ScreenColumns = 0x4A;
constexpr uint16_t PageStart = 0x4E;
constexpr uint16_t CursorPositions = 0x50;
constexpr uint16_t ActivePage = 0x62;
constexpr uint16_t LastRow = 0x84;
constexpr uint16_t KeyboardFlags3 = 0x96;

constexpr uint8_t MonoTextMode = 0x07;

// The vectors taken over at start and put back on the way out.
constexpr uint8_t DivideVector = 0x00;
constexpr uint8_t BreakVector = 0x1B;
constexpr uint8_t CtrlCVector = 0x23;

struct Vector {
    uint16_t Offset, Segment;
};
Vector SavedDivide, SavedBreak, SavedCtrlC;
bool HandlersTaken = false;

// The colour of the console's text, taken from the cell under the cursor at
// start, blinking off.
uint8_t ConsoleColour = 0x07;

Vector GetVector(uint8_t number) {
    uint32_t segment, offset;
    asm volatile(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "movw %%es, %%ax\n\t"
        "popw %%es"
        : "=a"(segment), "=b"(offset)
        : "a"(0x3500u | number)
        : "cc");
    return {static_cast<uint16_t>(offset), static_cast<uint16_t>(segment)};
}

void SetVector(uint8_t number, Vector vector) {
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w2, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        :
        : "a"(0x2500u | number), "d"(static_cast<uint32_t>(vector.Offset)), "r"(vector.Segment)
        : "cc", "memory");
}

asm(".text\n"
    // INT 1Bh, Ctrl-Break: only recorded; the run notices it at its next
    // break check.
    "BreakHandler:\n"
    "    movb $1, %cs:BreakPending\n"
    "    iretw\n"
    // INT 23h, Ctrl-C from DOS: the run ends at once with 255.
    "CtrlCHandler:\n"
    "    pushw %cs\n"
    "    popw %ds\n"
    "    pushw %cs\n"
    "    popw %es\n"
    "    movzwl %sp, %esp\n"
    "    cld\n"
    "    sti\n"
    "    calll DosCtrlC\n"
    // INT 00h, divide fault: the stack holds the faulting IP, CS and flags.
    "DivideHandler:\n"
    "    movzwl %sp, %esp\n"
    "    movzwl (%esp), %eax\n"
    "    movzwl 2(%esp), %edx\n"
    "    pushw %cs\n"
    "    popw %ds\n"
    "    pushw %cs\n"
    "    popw %es\n"
    "    cld\n"
    "    sti\n"
    "    pushl %eax\n"
    "    pushl %edx\n"
    "    calll DosDivideFault\n");

// The stack check. The program's own routines (program/app/, scene/ and
// palette/) are compiled with -finstrument-functions, so each calls the entry
// hook once its frame (return address, saved registers, locals) is set up,
// with the hook's two arguments (the routine, its call site) and return address on
// top: 12 bytes below the frame. When no more than 512 bytes of the stack
// remain below the frame, the routine had no more than its frame plus 512
// bytes free on entry, and the run ends with run-time error 202. The report
// starts over at the top of the stack, since the frames there are never
// returned to: it has the whole stack whatever the routine's frame took.
// Nothing else is instrumented; the exit hook does nothing.
asm(".text\n"
    ".globl __cyg_profile_func_enter\n"
    "__cyg_profile_func_enter:\n"
    "    cmpl $__stack_bottom + 512 - 12, %esp\n"
    "    jbe 1f\n"
    "    retl\n"
    "1:  movl 4(%esp), %eax\n"
    "    xorl %esp, %esp\n"
    "    pushl %eax\n"
    "    calll DosStackOverflow\n"
    ".globl __cyg_profile_func_exit\n"
    "__cyg_profile_func_exit:\n"
    "    retl\n");

// Only CS is known to be ours inside a handler, so the program's own data
// must be in the same segment: a tiny-model .COM.
Vector Handler(void (*routine)()) {
    return {static_cast<uint16_t>(reinterpret_cast<uint32_t>(routine)), ProgramSegment()};
}

void HexWord(char* text, uint16_t value) {
    for (int8_t i = 3; i >= 0; --i) {
        const uint8_t digit = value & 15;
        text[i] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        value >>= 4;
    }
}

// The BIOS cursor of the active page and the shape of the text screen.
struct Screen {
    uint16_t Segment;
    uint16_t Start;
    uint8_t Page;
    uint8_t Columns;
    uint8_t Rows;
};

Screen TextScreen() {
    Screen s;
    s.Segment = PeekByte(BiosData, VideoModeByte) == MonoTextMode ? MonoText : ColourText;
    s.Start = PeekWord(BiosData, PageStart);
    s.Page = PeekByte(BiosData, ActivePage) & 7;
    s.Columns = static_cast<uint8_t>(PeekWord(BiosData, ScreenColumns));
    if (s.Columns == 0) s.Columns = 80;
    // Only EGA and later BIOSes keep the last row; the others have 25 rows.
    const uint8_t last = PeekByte(BiosData, LastRow);
    s.Rows = last == 0 ? 25 : static_cast<uint8_t>(last + 1);
    return s;
}

uint16_t CellOffset(const Screen& s, uint8_t column, uint8_t row) {
    return static_cast<uint16_t>(s.Start + (row * s.Columns + column) * 2);
}

void PlaceCursor(const Screen& s, uint8_t column, uint8_t row) {
    // INT 10h AH=02h moves the hardware cursor and the BIOS's own record.
    asm volatile("int $0x10"
                 :
                 : "a"(0x0200), "b"(static_cast<uint32_t>(s.Page) << 8), "d"(static_cast<uint32_t>(row) << 8 | column)
                 : "cc");
}

void ScrollUp(const Screen& s) {
    const uint8_t lastRow = static_cast<uint8_t>(s.Rows - 1);
    for (uint8_t row = 0; row < lastRow; ++row)
        for (uint8_t column = 0; column < s.Columns; ++column)
            PokeWord(s.Segment, CellOffset(s, column, row),
                     PeekWord(s.Segment, CellOffset(s, column, static_cast<uint8_t>(row + 1))));
    for (uint8_t column = 0; column < s.Columns; ++column)
        PokeWord(s.Segment, CellOffset(s, column, lastRow), static_cast<uint16_t>(ConsoleColour << 8 | ' '));
}

// The keyboard functions: the enhanced ones (10h, 11h) when the BIOS says an
// enhanced keyboard is installed, so that no key is dropped for being one of
// its own; the original ones (00h, 01h) otherwise.
uint16_t KeyboardFunction(uint16_t function) {
    return (PeekByte(BiosData, KeyboardFlags3) & 0x10) ? static_cast<uint16_t>(function | 0x1000) : function;
}

// The waiting key, left in the buffer; false when the buffer is empty.
bool PeekKey(uint16_t& key) {
    uint32_t ax = KeyboardFunction(0x0100);
    bool empty;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(empty) : : "memory");
    key = static_cast<uint16_t>(ax);
    return !empty;
}

void TakeKey() {
    uint32_t ax = KeyboardFunction(0x0000);
    asm volatile("int $0x16" : "+a"(ax) : : "cc", "memory");
}

}  // namespace

extern "C" [[noreturn]] void DosCtrlC() { HaltProgram(255); }

// "Runtime error NNN at SSSS:OOOO." on standard output, then the end of the
// run with NNN.
[[noreturn]] void RuntimeError(uint8_t number, uint16_t segment, uint16_t offset) {
    char line[] = "Runtime error NNN at SSSS:OOOO.\r\n";
    line[14] = static_cast<char>('0' + number / 100);
    line[15] = static_cast<char>('0' + number / 10 % 10);
    line[16] = static_cast<char>('0' + number % 10);
    HexWord(line + 21, segment);
    HexWord(line + 26, offset);
    WriteHandle(1, line, sizeof line - 1);
    HaltProgram(number);
}

extern "C" [[noreturn]] void DosDivideFault(uint16_t segment, uint16_t offset) { RuntimeError(200, segment, offset); }

// The address is the entry of the routine that found its stack short.
extern "C" [[noreturn]] void DosStackOverflow(uint32_t routine) {
    RuntimeError(202, ProgramSegment(), static_cast<uint16_t>(routine));
}

namespace Machine {

void TakeOverHandlers() {
    const uint8_t mode = Adapter::CurrentMode();
    if (mode > 3 && mode != MonoTextMode) Adapter::SetMode(Adapter::TextMode80x25);

    const Screen s = TextScreen();
    const uint16_t cursor = PeekWord(BiosData, CursorPositions + s.Page * 2);
    const uint8_t column = static_cast<uint8_t>(cursor), row = static_cast<uint8_t>(cursor >> 8);
    ConsoleColour = PeekByte(s.Segment, static_cast<uint16_t>(CellOffset(s, column, row) + 1)) & 0x7F;

    SavedDivide = GetVector(DivideVector);
    SavedBreak = GetVector(BreakVector);
    SavedCtrlC = GetVector(CtrlCVector);
    HandlersTaken = true;
    SetVector(DivideVector, Handler(DivideHandler));
    SetVector(BreakVector, Handler(BreakHandler));
    SetVector(CtrlCVector, Handler(CtrlCHandler));
}

void RestoreHandlers() {
    if (!HandlersTaken) return;
    SetVector(DivideVector, SavedDivide);
    SetVector(BreakVector, SavedBreak);
    SetVector(CtrlCVector, SavedCtrlC);
    HandlersTaken = false;
}

TimeOfDay ReadTimeOfDay() {
    uint32_t ax = 0x2C00, cx, dx;
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc");
    return {static_cast<uint8_t>(cx >> 8), static_cast<uint8_t>(cx), static_cast<uint8_t>(dx >> 8),
            static_cast<uint8_t>(dx)};
}

// A PC BIOS answers Ctrl-Break by storing the word 0000h in the buffer. It
// is no keystroke: it is taken out here, and the next word looked at.
bool KeystrokeWaiting() {
    uint16_t key;
    while (PeekKey(key)) {
        if (key != 0) return true;
        TakeKey();
    }
    return false;
}

void DiscardKeystrokes() {
    uint16_t key;
    while (PeekKey(key)) TakeKey();
}

void WriteTextLine(const char* text, uint8_t length) {
    const Screen s = TextScreen();
    const uint16_t cursor = PeekWord(BiosData, CursorPositions + s.Page * 2);
    uint8_t column = static_cast<uint8_t>(cursor), row = static_cast<uint8_t>(cursor >> 8);

    auto NewLine = [&]() {
        if (row + 1 < s.Rows) {
            ++row;
        } else {
            ScrollUp(s);
        }
    };
    auto Put = [&](char c) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            NewLine();
        } else {
            PokeWord(s.Segment, CellOffset(s, column, row),
                     static_cast<uint16_t>(ConsoleColour << 8 | static_cast<uint8_t>(c)));
            if (++column >= s.Columns) {
                column = 0;
                NewLine();
            }
        }
    };

    for (uint8_t i = 0; i < length; ++i) Put(text[i]);
    Put('\r');
    Put('\n');
    PlaceCursor(s, column, row);
}

void ExitProcess(uint8_t status) { Terminate(status); }

}  // namespace Machine
