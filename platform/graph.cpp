#include "platform/graph.h"

#include "platform/adapter.h"

namespace {

constexpr uint8_t TableSize = 10;
constexpr uint8_t BuiltInDrivers = 6;
constexpr uint8_t NameLimit = 8;
constexpr uint16_t BufferSize = 4096;
constexpr uint16_t PatternCount = 12;

struct DriverEntry {
    uint8_t NameLength;
    char Name[NameLimit];
    DetectRoutine Detect;
    // Null until RegisterDriverImage finds this entry by name; InitGraph refuses an entry without
    // an image.
    const uint8_t* Image;
};

// The built-in drivers come first; InstallUserDriver appends after them.
DriverEntry DriverTable[TableSize] = {
    {3, {'C', 'G', 'A'}, nullptr, nullptr},
    {6, {'E', 'G', 'A', 'V', 'G', 'A'}, nullptr, nullptr},
    {4, {'H', 'E', 'R', 'C'}, nullptr, nullptr},
    {3, {'A', 'T', 'T'}, nullptr, nullptr},
    {6, {'P', 'C', '3', '2', '7', '0'}, nullptr, nullptr},
    {7, {'I', 'B', 'M', '8', '5', '1', '4'}, nullptr, nullptr},
};
uint8_t DriverCount = BuiltInDrivers;

int16_t Result = grOk;
bool GraphicsActive = false;
uint8_t RecordedMode = Adapter::TextMode80x25;
// Held from a successful InitGraph until CloseGraph or ReadyGraphics releases it, with the same
// BufferSize it was claimed with.
uint8_t* Buffer = nullptr;

uint8_t DrawColour = 255;
uint8_t FillColour = 255;
uint16_t FillPattern = SolidFill;

struct Rect {
    int16_t Left, Top, Right, Bottom;
};
Rect Viewport = {0, 0, Adapter::ScreenWidth - 1, Adapter::ScreenHeight - 1};

// 8x8 fill patterns, top row first, bit 7 leftmost; a set bit takes the fill
// colour, a clear bit the background colour 0.
constexpr uint8_t FillPatterns[PatternCount][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0 empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 1 solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // 2 lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 3 light slashes
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // 4 heavy slashes
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // 5 heavy backslashes
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 6 light backslashes
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // 7 light hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 8 cross hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // 9 interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // 10 wide dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 11 close dots
};

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(const DriverEntry& entry, const uint8_t* name, uint8_t length) {
    if (length > NameLimit) length = NameLimit;
    if (entry.NameLength != length) return false;
    for (uint8_t i = 0; i < length; ++i)
        if (entry.Name[i] != UpperCase(static_cast<char>(name[i]))) return false;
    return true;
}

// The built-in driver that drives the hardware a detection code names.
int16_t BuiltInFor(int16_t code) {
    switch (code) {
        case CGA: case MCGA: return 0;
        case EGA: case EGA64: case EGAMono: case VGA: return 1;
        case HercMono: return 2;
        case 8: return 3;   // AT&T 400-line
        case 10: return 4;  // 3270 PC
        case 6: return 5;   // 8514/A
        default: return -1;
    }
}

// The highest mode of each detected driver.
int16_t HighestMode(int16_t code) {
    switch (code) {
        case CGA: return 4;
        case MCGA: return 5;
        case EGA: case EGA64: return 1;
        case EGAMono: return 3;
        case VGA: return 2;
        default: return 0;
    }
}

// Clips pixel by pixel for glyphs that hang over an edge; Bar clips its corners beforehand and
// writes directly.
void PlotClipped(int16_t x, int16_t y, uint8_t colour) {
    if (x < Viewport.Left || x > Viewport.Right || y < Viewport.Top || y > Viewport.Bottom) return;
    Adapter::WritePixel(x, y, colour);
}

}  // namespace

void ReadyGraphics() {
    for (DriverEntry& entry : DriverTable) entry.Image = nullptr;
    for (uint8_t i = BuiltInDrivers; i < TableSize; ++i) DriverTable[i] = {};
    DriverCount = BuiltInDrivers;
    Result = grOk;
    GraphicsActive = false;
    if (Buffer != nullptr) Adapter::ReleaseBuffer(Buffer, BufferSize);
    Buffer = nullptr;
    RecordedMode = Adapter::TextMode80x25;
    Viewport = {0, 0, Adapter::ScreenWidth - 1, Adapter::ScreenHeight - 1};
    DrawColour = 255;
    FillColour = 255;
    FillPattern = SolidFill;
}

void DetectGraph(int16_t& driver, int16_t& mode) {
    driver = Adapter::DetectHardware();
    mode = HighestMode(driver);
    if (driver < 0) {
        driver = grNotDetected;
        Result = grNotDetected;
    }
}

int16_t InstallUserDriver(const String& name, DetectRoutine detect) {
    if (DriverCount >= TableSize) {
        Result = grError;
        return grError;
    }
    DriverEntry& entry = DriverTable[DriverCount];
    entry.NameLength = name.Length > NameLimit ? NameLimit : name.Length;
    for (uint8_t i = 0; i < entry.NameLength; ++i) entry.Name[i] = UpperCase(name.Text[i]);
    entry.Detect = detect;
    entry.Image = nullptr;
    return static_cast<int16_t>(DriverCount++ + 10);
}

int16_t RegisterDriverImage(const uint8_t* image) {
    if (GraphicsActive) {
        Result = grError;
        return grError;
    }
    if (image != nullptr && image[0] == 'p' && image[1] == 'k') {
        for (uint8_t i = 0; i < DriverCount; ++i) {
            if (SameName(DriverTable[i], image + 3, image[2])) {
                DriverTable[i].Image = image;
                return i;
            }
        }
    }
    Result = grInvalidDriver;
    return grInvalidDriver;
}

void InitGraph(int16_t& driver, int16_t& mode, const String& path) {
    (void)path;  // a registered image is used; no driver file is ever opened
    int16_t picked = -1;
    if (driver == Detect) {
        for (uint8_t i = 0; i < DriverCount && picked < 0; ++i) {
            if (DriverTable[i].Detect == nullptr) continue;
            const int16_t found = DriverTable[i].Detect();
            if (found >= 0) {
                picked = i;
                driver = static_cast<int16_t>(i + 10);
                mode = found;
            }
        }
        if (picked < 0) {
            int16_t code;
            int16_t highest;
            DetectGraph(code, highest);
            if (code < 0) {
                Result = grNotDetected;
                return;
            }
            picked = BuiltInFor(code);
            driver = code;
            mode = highest;
        }
    } else if (driver >= 10 + BuiltInDrivers && driver < 10 + DriverCount) {
        picked = static_cast<int16_t>(driver - 10);
    } else {
        picked = BuiltInFor(driver);
    }
    if (picked < 0) {
        Result = grInvalidDriver;
        return;
    }
    if (DriverTable[picked].Image == nullptr) {
        Result = grFileNotFound;
        return;
    }
    Buffer = Adapter::ClaimBuffer(BufferSize);
    if (Buffer == nullptr) {
        Result = grNoLoadMem;
        return;
    }
    RecordedMode = Adapter::CurrentMode();
    Adapter::SetMode(Adapter::Mode320x200x256);
    Adapter::SetPaletteRegister(0, 0);
    Viewport = {0, 0, Adapter::ScreenWidth - 1, Adapter::ScreenHeight - 1};
    DrawColour = 255;
    FillColour = 255;
    FillPattern = SolidFill;
    GraphicsActive = true;
    Result = grOk;
}

int16_t GraphResult() {
    const int16_t last = Result;
    Result = grOk;
    return last;
}

int16_t GetMaxX() { return Adapter::ScreenWidth - 1; }
int16_t GetMaxY() { return Adapter::ScreenHeight - 1; }

void SetColor(uint16_t colour) { DrawColour = static_cast<uint8_t>(colour); }

void SetFillStyle(uint16_t pattern, uint16_t colour) {
    if (pattern >= PatternCount) {
        Result = grError;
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
        for (int16_t x = x1; x <= x2; ++x)
            Adapter::WritePixel(x, y, (bits >> (7 - (x & 7))) & 1 ? FillColour : 0);
    }
}

void SetPalette(uint16_t index, int8_t colour) {
    // Bad arguments, or a call outside graphics mode, are ignored without setting Result.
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
                    PlotClipped(static_cast<int16_t>(left + column), static_cast<int16_t>(y + row),
                                DrawColour);
    }
}

void CloseGraph() {
    // Makes a repeated close harmless, as the buffer is released once. The driver table is kept,
    // so InitGraph can start again without registering images anew.
    if (!GraphicsActive) return;
    Adapter::SetMode(RecordedMode);
    Adapter::ReleaseBuffer(Buffer, BufferSize);
    Buffer = nullptr;
    GraphicsActive = false;
}
