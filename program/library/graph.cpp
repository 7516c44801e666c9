#include "program/library/graph.h"

#include "program/library/adapter.h"

namespace {

constexpr uint8_t TableSize = 10;
constexpr uint8_t BuiltInDrivers = 6;
constexpr uint16_t BufferSize = 4096;
constexpr uint16_t PatternCount = 12;
// White in the mode's default colour table (its last entry, 255, is black).
constexpr uint8_t StartColour = 15;

struct DriverEntry {
    String Name;  // upper-cased
    DetectRoutine Detection;
    const uint8_t* Image;
};

// The built-in drivers come first, one for each kind of hardware the
// hardware test tells apart; InstallUserDriver appends after them.
constexpr const char* BuiltInNames[BuiltInDrivers] = {
    "COLOR GRAPHICS ADAPTER",
    "MULTI-COLOR GRAPHICS ARRAY",
    "ENHANCED GRAPHICS ADAPTER, COLOR DISPLAY",
    "ENHANCED GRAPHICS ADAPTER, MONOCHROME DISPLAY",
    "HERCULES GRAPHICS CARD",
    "VIDEO GRAPHICS ARRAY",
};

DriverEntry DriverTable[TableSize];
uint8_t DriverCount = 0;

int16_t Result = ResultSuccess;
bool GraphicsActive = false;
uint8_t RecordedMode = Adapter::TextMode80x25;
uint8_t* Buffer = nullptr;

uint8_t DrawColour = StartColour;
uint8_t FillColour = StartColour;
uint16_t FillPattern = SolidPattern;

struct Rect {
    int16_t Left, Top, Right, Bottom;
};
Rect Viewport = {0, 0, Adapter::ScreenWidth - 1, Adapter::ScreenHeight - 1};

// 8x8 fill patterns, top row first, bit 7 leftmost; a set bit takes the fill
// colour, a clear bit colour 0. graph.h says what each looks like.
constexpr uint8_t FillPatterns[PatternCount][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0 clear
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 1 solid
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},  // 2 rows
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},  // 3 columns
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 4 checks
    {0x88, 0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00},  // 5 dots
    {0x77, 0xFF, 0xFF, 0xFF, 0x77, 0xFF, 0xFF, 0xFF},  // 6 holes
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // 7 rising lines
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // 8 falling lines
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // 9 grid
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // 10 bricks
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // 11 blocks
};

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void SetName(String& name, const char* text, uint8_t length) {
    name.Length = length;
    for (uint8_t i = 0; i < length; ++i) name.Text[i] = UpperCase(text[i]);
}

bool SameName(const DriverEntry& entry, const uint8_t* name, uint8_t length) {
    if (entry.Name.Length != length) return false;
    for (uint8_t i = 0; i < length; ++i)
        if (entry.Name.Text[i] != UpperCase(static_cast<char>(name[i]))) return false;
    return true;
}

// The built-in driver for the hardware a detection code names; -1 for a code
// the hardware test never reports.
int16_t BuiltInFor(int16_t code) {
    switch (code) {
        case HardwareCga: return 0;
        case HardwareMcga: return 1;
        case HardwareEgaFirst:
        case HardwareEgaFirst + 1: return 2;
        case HardwareEgaLast: return 3;
        case HardwareHercules: return 4;
        case HardwareVga: return 5;
        default: return -1;
    }
}

void PlotClipped(int16_t x, int16_t y, uint8_t colour) {
    if (x < Viewport.Left || x > Viewport.Right || y < Viewport.Top || y > Viewport.Bottom) return;
    Adapter::WritePixel(x, y, colour);
}

}  // namespace

void ReadyGraphics() {
    for (uint8_t i = 0; i < TableSize; ++i) DriverTable[i] = {};
    for (uint8_t i = 0; i < BuiltInDrivers; ++i) {
        uint8_t length = 0;
        while (BuiltInNames[i][length] != 0) ++length;
        SetName(DriverTable[i].Name, BuiltInNames[i], length);
    }
    DriverCount = BuiltInDrivers;
    Result = ResultSuccess;
    GraphicsActive = false;
    if (Buffer != nullptr) Adapter::ReleaseBuffer(Buffer, BufferSize);
    Buffer = nullptr;
    RecordedMode = Adapter::TextMode80x25;
    Viewport = {0, 0, Adapter::ScreenWidth - 1, Adapter::ScreenHeight - 1};
    DrawColour = StartColour;
    FillColour = StartColour;
    FillPattern = SolidPattern;
}

void DetectGraph(int16_t& driver, int16_t& mode) {
    driver = Adapter::DetectHardware();
    mode = 0;
    if (driver < 0) {
        driver = ResultNoHardware;
        Result = ResultNoHardware;
    }
}

int16_t InstallUserDriver(const String& name, DetectRoutine detect) {
    if (DriverCount >= TableSize) {
        Result = ResultRefused;
        return ResultRefused;
    }
    DriverEntry& entry = DriverTable[DriverCount];
    SetName(entry.Name, name.Text, name.Length);
    entry.Detection = detect;
    entry.Image = nullptr;
    return static_cast<int16_t>(DriverCount++ + 10);
}

int16_t RegisterDriverImage(const uint8_t* image) {
    if (GraphicsActive) {
        Result = ResultRefused;
        return ResultRefused;
    }
    if (image != nullptr && image[0] == 'p' && image[1] == 'k') {
        for (uint8_t i = 0; i < DriverCount; ++i) {
            if (SameName(DriverTable[i], image + 3, image[2])) {
                DriverTable[i].Image = image;
                return i;
            }
        }
    }
    Result = ResultNoDriver;
    return ResultNoDriver;
}

void InitGraph(int16_t& driver, int16_t& mode, const String& path) {
    (void)path;  // a registered image is used; no driver file is ever opened
    // A second start would record mode 13h as the mode to go back to and
    // claim a second buffer: refused, the first start stands.
    if (GraphicsActive) {
        Result = ResultRefused;
        return;
    }
    int16_t picked = -1;
    if (driver == Autodetection) {
        for (uint8_t i = 0; i < DriverCount && picked < 0; ++i) {
            if (DriverTable[i].Detection == nullptr) continue;
            const int16_t found = DriverTable[i].Detection();
            if (found >= 0) {
                picked = i;
                driver = static_cast<int16_t>(i + 10);
                mode = found;
            }
        }
        if (picked < 0) {
            int16_t code;
            int16_t only;
            DetectGraph(code, only);
            if (code < 0) {
                Result = ResultNoHardware;
                return;
            }
            picked = BuiltInFor(code);
            driver = code;
            mode = only;
        }
    } else if (driver >= 10 + BuiltInDrivers && driver < 10 + DriverCount) {
        picked = static_cast<int16_t>(driver - 10);
    } else {
        picked = BuiltInFor(driver);
    }
    if (picked < 0 || DriverTable[picked].Image == nullptr) {
        Result = ResultNoDriver;
        return;
    }
    Buffer = Adapter::ClaimBuffer(BufferSize);
    if (Buffer == nullptr) {
        Result = ResultNoMemory;
        return;
    }
    RecordedMode = Adapter::CurrentMode();
    Adapter::SetMode(Adapter::Mode320x200x256);
    Adapter::SetPaletteRegister(0, 0);
    Viewport = {0, 0, Adapter::ScreenWidth - 1, Adapter::ScreenHeight - 1};
    DrawColour = StartColour;
    FillColour = StartColour;
    FillPattern = SolidPattern;
    GraphicsActive = true;
    Result = ResultSuccess;
}

int16_t GraphResult() {
    const int16_t last = Result;
    Result = ResultSuccess;
    return last;
}

int16_t GetMaxX() { return Adapter::ScreenWidth - 1; }
int16_t GetMaxY() { return Adapter::ScreenHeight - 1; }

void SetColor(uint16_t colour) { DrawColour = static_cast<uint8_t>(colour); }

void SetFillStyle(uint16_t pattern, uint16_t colour) {
    if (pattern >= PatternCount) {
        Result = ResultRefused;
        return;
    }
    FillPattern = pattern;
    FillColour = static_cast<uint8_t>(colour);
}

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (x1 < Viewport.Left) x1 = Viewport.Left;
    if (y1 < Viewport.Top) y1 = Viewport.Top;
    if (x2 > Viewport.Right) x2 = Viewport.Right;
    if (y2 > Viewport.Bottom) y2 = Viewport.Bottom;
    if (x1 > x2 || y1 > y2) return;
    const uint8_t* pattern = FillPatterns[FillPattern];
    for (int16_t y = y1; y <= y2; ++y) {
        const uint8_t bits = pattern[y & 7];
        if (bits == 0xFF || bits == 0x00) {
            Adapter::FillSpan(x1, x2, y, bits ? FillColour : 0);
            continue;
        }
        for (int16_t x = x1; x <= x2; ++x) Adapter::WritePixel(x, y, (bits >> (7 - (x & 7))) & 1 ? FillColour : 0);
    }
}

void SetPalette(uint16_t index, int8_t colour) {
    if (!GraphicsActive || index > 15 || colour < 0) return;
    Adapter::SetPaletteRegister(static_cast<uint8_t>(index), static_cast<uint8_t>(colour));
}

void SetRGBPalette(int16_t index, int16_t red, int16_t green, int16_t blue) {
    Adapter::SetColourEntry(index, red, green, blue);
}

uint16_t TextWidth(const String& text) { return static_cast<uint16_t>(8u * text.Length); }

void OutTextXY(int16_t x, int16_t y, const String& text) {
    for (uint8_t i = 0; i < text.Length; ++i) {
        const int16_t left = static_cast<int16_t>(x + 8 * i);
        if (left + 7 > Viewport.Right || y + 7 > Viewport.Bottom) continue;
        uint8_t rows[8];
        Adapter::CopyGlyph(static_cast<uint8_t>(text.Text[i]), rows);
        for (int16_t row = 0; row < 8; ++row)
            for (int16_t column = 0; column < 8; ++column)
                if ((rows[row] >> (7 - column)) & 1)
                    PlotClipped(static_cast<int16_t>(left + column), static_cast<int16_t>(y + row), DrawColour);
    }
}

void CloseGraph() {
    if (!GraphicsActive) return;
    Adapter::SetMode(RecordedMode);
    Adapter::ReleaseBuffer(Buffer, BufferSize);
    Buffer = nullptr;
    GraphicsActive = false;
}
