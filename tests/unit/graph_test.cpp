// The graphics interface over the emulated adapter: the driver table, the
// result codes, start and close, and what each drawing and palette call does
// to video memory, the palette registers and the colour table.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/emulated/emulated.h"
#include "program/library/graph.h"
#include "program/library/vga256.h"
#include "tests/unit/support.h"

namespace {

using Rig::Pixel;

// A result that is not negative counts as a find and is handed back as the mode, as the 5 of
// SecondFound shows in the autodetection test.
int16_t Found() { return 1; }
// Negative means that the hardware is absent, so autodetection passes this driver over.
int16_t NotFound() { return -1; }

// Detection routines that count their calls, for the order InitGraph asks them in.
int Calls[3];
// Counts before it answers, so a test can tell a routine that was asked and found nothing from one
// that was never asked. The counts add up across tests, so each test that reads them clears them
// first.
int16_t FirstAbsent() {
    ++Calls[0];
    return -1;
}
// The 5 differs from what the other routines return, so a mode of 5 shows whose answer was taken.
int16_t SecondFound() {
    ++Calls[1];
    return 5;
}
// It would succeed if asked, so a count of 0 here shows that the search stopped at an earlier
// find.
int16_t ThirdFound() {
    ++Calls[2];
    return 7;
}

// A driver image: the signature, then the length-prefixed name.
std::vector<uint8_t> Image(const std::string& name, const char* signature = "pk") {
    // Exactly two bytes of the signature are read, so it needs at least two characters. The length
    // goes into a single byte, so a name can have at most 255. "VGA256" becomes 'p', 'k', 6 and
    // the six letters, nine bytes with no terminating zero.
    std::string bytes = std::string(signature, 2) + static_cast<char>(name.size()) + name;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The six built-in drivers, in table order.
const char* const BuiltInNames[] = {
    "COLOR GRAPHICS ADAPTER",
    "MULTI-COLOR GRAPHICS ARRAY",
    "ENHANCED GRAPHICS ADAPTER, COLOR DISPLAY",
    "ENHANCED GRAPHICS ADAPTER, MONOCHROME DISPLAY",
    "HERCULES GRAPHICS CARD",
    "VIDEO GRAPHICS ARRAY",
};

// These have the layout that Image builds, written out by hand: the 1 is the length of the name.
// Each name matches one that the autodetection test installs.
constexpr uint8_t ImageA[] = {'p', 'k', 1, 'A'};
constexpr uint8_t ImageB[] = {'p', 'k', 1, 'B'};
constexpr uint8_t ImageC[] = {'p', 'k', 1, 'C'};

// Every test begins on a machine that has just been reset, with no user driver installed and no
// graphics active. Tests that draw call Start first; those about starting itself do the steps one
// by one. Nothing is undone afterwards, so a test may end with graphics still active.
class Graph : public ::testing::Test {
protected:
    void SetUp() override { Rig::ResetMachine(); }

    // A user driver with a detection routine that finds its hardware,
    // registered and started: graphics active in mode 13h.
    void Start() {
        // Two numberings meet here. Installing gives the driver number a caller passes to
        // InitGraph, counted from 16; registering gives the place in the table, where the
        // built-ins hold 0 to 5. The first user driver is therefore 16 in one and 6 in the other,
        // the second 17 and 7.
        ASSERT_EQ(InstallUserDriver(Str("VGA256"), Found), 16);
        ASSERT_EQ(RegisterDriverImage(Vga256DriverImage), 6);
        int16_t driver = Autodetection, mode = 0;
        InitGraph(driver, mode, Str(""));
        // The ASSERT macros return from the function they stand in, so Start has to return void.
        ASSERT_EQ(GraphResult(), ResultSuccess);
    }

    // Video memory holds one byte a pixel, row after row, so the first 64000 bytes are the whole
    // screen. Each match adds 1.
    static int CountPixels(uint8_t colour) {
        int n = 0;
        for (int i = 0; i < 320 * 200; ++i) n += Emulated::TheVga().VideoMemory[i] == colour;
        return n;
    }
};

// Four user drivers fill the ten places, so the fifth is refused. The code is read twice after
// that: the first read returns the refusal and the second finds it cleared.
TEST_F(Graph, UserDriversFollowTheSixBuiltInsUntilTheTableHoldsTen) {
    EXPECT_EQ(InstallUserDriver(Str("One"), NotFound), 16);
    EXPECT_EQ(InstallUserDriver(Str("Two"), NotFound), 17);
    EXPECT_EQ(InstallUserDriver(Str("Three"), NotFound), 18);
    EXPECT_EQ(InstallUserDriver(Str("Four"), NotFound), 19);
    EXPECT_EQ(GraphResult(), ResultSuccess);
    EXPECT_EQ(InstallUserDriver(Str("Five"), NotFound), ResultRefused);
    EXPECT_EQ(GraphResult(), ResultRefused);
    EXPECT_EQ(GraphResult(), ResultSuccess) << "GraphResult clears the code it returns";
}

TEST_F(Graph, InstalledNamesAreUpperCased) {
    // Registration compares the image's name with the installed one.
    ASSERT_EQ(InstallUserDriver(Str("vga256"), Found), 16);
    EXPECT_EQ(RegisterDriverImage(Vga256DriverImage), 6);
    EXPECT_EQ(GraphResult(), ResultSuccess);
}

TEST_F(Graph, RegisterDriverImageWantsTheSignatureAndAnInstalledName) {
    ASSERT_EQ(InstallUserDriver(Str("VGA256"), Found), 16);
    // This name has 33 characters and takes place 7. It is there to show that names are compared
    // whole, not by their first eight characters.
    ASSERT_EQ(InstallUserDriver(Str("a name well past eight characters"), Found), 17);
    struct Case {
        const char* what;
        const char* signature;
        const char* name;
        int16_t result;
    };
    // All the cases run against the one table set up above, so a refused image must leave it fit
    // for the cases that follow.
    const Case cases[] = {
        {"the driver image", "pk", "VGA256", 6},
        {"upper-case signature", "PK", "VGA256", ResultNoDriver},
        {"the second byte upper-case", "pK", "VGA256", ResultNoDriver},
        {"no signature", "MZ", "VGA256", ResultNoDriver},
        {"a name not installed", "pk", "VGA257", ResultNoDriver},
        {"a prefix of the name", "pk", "VGA", ResultNoDriver},
        {"a long name, whole", "pk", "A NAME WELL PAST EIGHT CHARACTERS", 7},
        {"its first eight characters", "pk", "A NAME W", ResultNoDriver},
        {"a built-in driver's name", "pk", "VIDEO GRAPHICS ARRAY", 5},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = Image(c.name, c.signature);
        EXPECT_EQ(RegisterDriverImage(image.data()), c.result) << c.what;
        // Reading the result also clears it, so one case's refusal cannot pass for the next one's.
        EXPECT_EQ(GraphResult(), c.result < 0 ? c.result : ResultSuccess) << c.what;
    }
}

TEST_F(Graph, RegisterDriverImageIsRefusedWhileGraphicsAreActive) {
    Start();
    EXPECT_EQ(RegisterDriverImage(Vga256DriverImage), ResultRefused);
    EXPECT_EQ(GraphResult(), ResultRefused);
    CloseGraph();
    // The same image was already registered by Start. Registering it again once graphics are
    // closed is allowed and gives the same place.
    EXPECT_EQ(RegisterDriverImage(Vga256DriverImage), 6);
}

TEST_F(Graph, AutodetectionAsksTheInstalledRoutinesInOrderAndTakesTheFirstFind) {
    ASSERT_EQ(InstallUserDriver(Str("A"), FirstAbsent), 16);
    ASSERT_EQ(InstallUserDriver(Str("B"), SecondFound), 17);
    ASSERT_EQ(InstallUserDriver(Str("C"), ThirdFound), 18);
    // All three drivers have their images, so which one starts depends on the detection routines
    // alone.
    for (const uint8_t* image : {ImageA, ImageB, ImageC}) ASSERT_GE(RegisterDriverImage(image), 0);
    memset(Calls, 0, sizeof Calls);
    // No routine returns -7, so the 5 expected below must have been written by InitGraph.
    int16_t driver = Autodetection, mode = -7;
    // The images are already registered from memory, so the start is expected to succeed whatever
    // this path names.
    InitGraph(driver, mode, Str("D:\\NO\\SUCH\\FOLDER\\DRIVER.DAT"));
    EXPECT_EQ(GraphResult(), ResultSuccess);
    EXPECT_EQ(driver, 17);
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(Calls[0], 1);
    EXPECT_EQ(Calls[1], 1);
    EXPECT_EQ(Calls[2], 0);
}

TEST_F(Graph, InitGraphFailuresLeaveTheTextModeAlone) {
    struct Case {
        const char* what;
        int16_t detection;
        bool memoryShort;
        int16_t result;
    };
    // The first case fails in detection. The second has to get past detection to reach the buffer,
    // so its driver is given the routine that finds its hardware.
    const Case cases[] = {
        {"nothing found", -2, false, ResultNoHardware},
        {"no 4096-byte buffer", 9, true, ResultNoMemory},
    };
    for (const Case& c : cases) {
        Emulated::Script script;
        script.DetectionCode = c.detection;
        script.MemoryShort = c.memoryShort;
        // The reset empties the driver table as well, so the driver is installed and registered
        // anew for each case and gets 16 each time.
        Rig::ResetMachine(script);
        ASSERT_EQ(InstallUserDriver(Str("VGA256"), c.detection == 9 ? Found : NotFound), 16);
        ASSERT_EQ(RegisterDriverImage(Vga256DriverImage), 6);
        int16_t driver = Autodetection, mode = 0;
        InitGraph(driver, mode, Str(""));
        EXPECT_EQ(GraphResult(), c.result) << c.what;
        EXPECT_EQ(Emulated::TheVga().Mode, 0x03) << c.what;
        // Not active: SetPalette is still ignored.
        SetPalette(1, 0);
        // Register 1 holds 1 after a reset. Had graphics been active, the call above would have
        // made it 0.
        EXPECT_EQ(Emulated::TheVga().PaletteRegisters[1], 1) << c.what;
    }
}

TEST_F(Graph, InitGraphSetsMode13hAndCloseGraphRestoresTheRecordedMode) {
    Emulated::TheVga().SetMode(0x01);  // 40-column text, not the usual 80
    // A byte left in video memory, so that the count of 0 pixels below shows that the start
    // cleared the screen.
    Emulated::TheVga().VideoMemory[1234] = 77;
    Emulated::TheVga().TextCells[81] = 0x1F41;  // a blue "A" and the cursor after it
    Emulated::TheVga().CursorColumn = 2;
    Emulated::TheVga().CursorRow = 1;
    Start();
    // A reference to the one adapter, not a copy, so the checks after CloseGraph see its state at
    // that moment.
    const Emulated::Vga& vga = Emulated::TheVga();
    EXPECT_EQ(vga.Mode, 0x13);
    EXPECT_EQ(vga.PaletteRegisters[0], 0);
    EXPECT_EQ(CountPixels(0), 320 * 200) << "the screen starts all 0";
    EXPECT_EQ(GetMaxX(), 319);
    EXPECT_EQ(GetMaxY(), 199);
    // Drawing and fill colour 15, solid fill, until the caller sets others.
    Bar(0, 0, 7, 7);
    OutTextXY(8, 0, Str("\xDB"));  // the full block
    // Row 7 crosses both shapes: columns 0 to 7 come from the bar and 8 to 15 from the text cell,
    // so one loop checks the fill colour and the drawing colour.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(x, 7), 15) << x;
    CloseGraph();
    EXPECT_EQ(vga.Mode, 0x01);
    // The text mode comes back blank, light grey on black, the cursor home.
    for (uint16_t cell : vga.TextCells) ASSERT_EQ(cell, 0x0720);
    EXPECT_EQ(vga.CursorColumn, 0);
    EXPECT_EQ(vga.CursorRow, 0);
    // The buffer was given back: graphics start again.
    int16_t driver = Autodetection, mode = 0;
    // The driver is neither installed nor registered again: both outlast CloseGraph.
    InitGraph(driver, mode, Str(""));
    EXPECT_EQ(GraphResult(), ResultSuccess);
}

TEST_F(Graph, InitGraphWhileGraphicsAreActiveIsRefusedAndTheFirstStartStands) {
    // A mode other than the usual 0x03, so that the check after CloseGraph can tell the recorded
    // mode from a default.
    Emulated::TheVga().SetMode(0x01);
    ASSERT_EQ(InstallUserDriver(Str("B"), SecondFound), 16);
    ASSERT_GE(RegisterDriverImage(ImageB), 0);
    memset(Calls, 0, sizeof Calls);
    int16_t driver = Autodetection, mode = 0;
    InitGraph(driver, mode, Str(""));
    ASSERT_EQ(GraphResult(), ResultSuccess);
    ASSERT_EQ(Calls[1], 1);
    // Fills the screen with a colour that a fresh start would not leave, so a second clearing
    // would show in the count.
    SetFillStyle(SolidPattern, 42);
    Bar(0, 0, 319, 199);
    struct Case {
        const char* what;
        int16_t driver;
    };
    const Case cases[] = {{"autodetection", Autodetection}, {"the installed driver", 16}};
    for (const Case& c : cases) {
        // Both arguments are passed by reference. A refused start must leave them as they were, so
        // the mode gets a value that no routine here returns.
        int16_t again = c.driver, againMode = -3;
        InitGraph(again, againMode, Str(""));
        EXPECT_EQ(GraphResult(), ResultRefused) << c.what;
        EXPECT_EQ(again, c.driver) << c.what;
        EXPECT_EQ(againMode, -3) << c.what;
        EXPECT_EQ(Calls[1], 1) << c.what << ": no detection routine is asked again";
        EXPECT_EQ(Emulated::TheVga().Mode, 0x13) << c.what;
        EXPECT_EQ(CountPixels(42), 320 * 200) << c.what << ": the screen is not cleared";
    }
    // If a refused start had recorded the mode again, it would have stored 0x13 and this would
    // come back to graphics.
    CloseGraph();
    EXPECT_EQ(Emulated::TheVga().Mode, 0x01) << "the mode the first start recorded";
    // The first start replaced the autodetection request in driver with the number of the driver
    // it chose, so this start asks for that driver by number.
    InitGraph(driver, mode, Str(""));
    EXPECT_EQ(GraphResult(), ResultSuccess) << "the buffer was given back";
}

// Each built-in driver serves the hardware codes its name says; any other
// code picks none. Registered under its name, it starts graphics on that
// hardware, by autodetection or by the code.
TEST_F(Graph, BuiltInDriversServeTheHardwareCodesTheirNamesSay) {
    struct Case {
        int16_t code;
        int builtIn;  // -1: none
    };
    // Each code is tried with each built-in driver as the only one registered, both detected and
    // asked for: 13 codes, 6 drivers and 2 ways make 156 starts. Code 4, for example, starts only
    // when the driver at place 2 is registered.
    const Case cases[] = {
        {1, 0},  {2, 1},  {3, 2},   {4, 2},   {5, 3},   {7, 4},   {9, 5},
        {6, -1}, {8, -1}, {10, -1}, {11, -1}, {12, -1}, {15, -1},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 6; ++k) {
            for (const bool detect : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "code " << c.code << ", " << BuiltInNames[k]
                                                  << (detect ? ", detected" : ", asked for"));
                Emulated::Script script;
                script.DetectionCode = c.code;
                Rig::ResetMachine(script);
                // RegisterDriverImage gets only a pointer, so the bytes are kept in a local that
                // outlives the start and the close below.
                const std::vector<uint8_t> image = Image(BuiltInNames[k]);
                ASSERT_EQ(RegisterDriverImage(image.data()), k);
                int16_t driver = detect ? Autodetection : c.code, mode = -3;
                InitGraph(driver, mode, Str(""));
                // A code that no driver serves has -1 here, which equals no k, so all six drivers
                // must fail for it.
                if (c.builtIn == k) {
                    EXPECT_EQ(GraphResult(), ResultSuccess);
                    // The driver comes back as the hardware code, not as the place in the table:
                    // code 9 stays 9 though its driver is at place 5.
                    EXPECT_EQ(driver, c.code);
                    EXPECT_EQ(Emulated::TheVga().Mode, 0x13);
                    if (detect) {
                        EXPECT_EQ(mode, 0);
                    }
                    CloseGraph();
                } else {
                    EXPECT_EQ(GraphResult(), ResultNoDriver);
                    EXPECT_EQ(Emulated::TheVga().Mode, 0x03);
                }
            }
        }
    }
    // Numbers that name no driver: not a hardware code, and no driver
    // installed at 16.
    for (const int16_t number : {-1, 16, 0x7FFF}) {
        // The reset leaves no user driver installed, which is what makes 16 a number without a
        // driver.
        Rig::ResetMachine();
        int16_t driver = number, mode = 0;
        InitGraph(driver, mode, Str(""));
        EXPECT_EQ(GraphResult(), ResultNoDriver) << number;
    }
}

TEST_F(Graph, DetectGraphIsTheHardwareTestAlone) {
    memset(Calls, 0, sizeof Calls);
    // Installed only so that its count would rise if DetectGraph asked the user routines.
    ASSERT_EQ(InstallUserDriver(Str("B"), SecondFound), 16);
    for (const int16_t code : {9, 2, 3, 4, 5, 1, 7, -2}) {
        Emulated::Script script;
        script.DetectionCode = code;
        // Changes the detection code without resetting the machine, so the driver installed above
        // stays in the table.
        Emulated::UseScript(script);
        int16_t driver = 0, mode = -3;
        DetectGraph(driver, mode);
        EXPECT_EQ(driver, code);
        // The mode is set to 0 even when no hardware is found; the -3 does not survive.
        EXPECT_EQ(mode, 0) << code;
        EXPECT_EQ(GraphResult(), code < 0 ? ResultNoHardware : ResultSuccess) << code;
    }
    EXPECT_EQ(Calls[1], 0);
}

TEST_F(Graph, BarFillsBothCornersAndClipsToTheScreen) {
    Start();
    struct Case {
        int16_t x1, y1, x2, y2;        // as passed
        int left, top, right, bottom;  // filled; right < left when nothing is
    };
    // In the last three cases right is -1 and left is 0, so no pixel counts as inside and the
    // screen must stay untouched. The first of them has x1 greater than x2: such corners are not
    // swapped, the bar is simply empty.
    const Case cases[] = {
        {10, 20, 12, 21, 10, 20, 12, 21},
        {5, 5, 5, 5, 5, 5, 5, 5},
        {-5, -9, 3, 2, 0, 0, 3, 2},
        {316, 197, 400, 300, 316, 197, 319, 199},
        {-100, -100, 1000, 1000, 0, 0, 319, 199},
        {12, 20, 10, 21, 0, 0, -1, 0},
        {320, 0, 330, 10, 0, 0, -1, 0},
        {0, -10, 10, -1, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SetFillStyle(SolidPattern, 0);
        Bar(0, 0, 319, 199);
        SetFillStyle(SolidPattern, 42);
        Bar(c.x1, c.y1, c.x2, c.y2);
        // Wrong pixels are counted rather than asserted one by one, so a bad bar gives one message
        // instead of up to 64000.
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                wrong += Pixel(x, y) != (inside ? 42 : 0);
            }
        EXPECT_EQ(wrong, 0) << "Bar(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ")";
    }
}

TEST_F(Graph, FillStylesAboveElevenAreRefusedAndChangeNothing) {
    Start();
    for (uint16_t pattern = 0; pattern <= 11; ++pattern) {
        SetFillStyle(pattern, 9);
        EXPECT_EQ(GraphResult(), ResultSuccess) << pattern;
    }
    // The last style accepted before the refusals. If a refused call had changed the pattern or
    // the colour, the bar below would not be solid 0x34.
    SetFillStyle(SolidPattern, 0x1234);  // the low byte is the colour
    for (const uint16_t pattern : {12, 13, 255, 0xFFFF}) {
        SetFillStyle(pattern, 9);
        EXPECT_EQ(GraphResult(), ResultRefused) << pattern;
    }
    Bar(0, 0, 15, 15);
    int solid = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) solid += Pixel(x, y) == 0x34;
    EXPECT_EQ(solid, 256);
}

TEST_F(Graph, PatternsLieOnTheScreensGridWithClearBitsInColour0) {
    Start();
    struct Case {
        uint16_t pattern;
        const char* rows[8];
    };
    const Case cases[] = {
        {0, {"........", "........", "........", "........", "........", "........", "........", "........"}},
        {2, {"########", "........", "########", "........", "########", "........", "########", "........"}},
        {4, {"#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#.", ".#.#.#.#"}},
        {7, {"...#...#", "..#...#.", ".#...#..", "#...#...", "...#...#", "..#...#.", ".#...#..", "#...#..."}},
        {10, {"########", "#.......", "#.......", "#.......", "########", "....#...", "....#...", "....#..."}},
    };
    for (const Case& c : cases) {
        // The background is neither the pattern's 9 nor 0, so a clear bit that was skipped instead
        // of drawn in colour 0 would show as 77.
        SetFillStyle(SolidPattern, 77);
        Bar(0, 0, 319, 199);
        SetFillStyle(c.pattern, 9);
        // The corner is off the 8 by 8 grid on purpose. With pattern 10, pixel (3, 5) takes row 5,
        // column 3, a clear bit, and is 0; a pattern that began at the bar's corner would give 9
        // there.
        Bar(3, 5, 20, 17);
        int wrong = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool inside = x >= 3 && x <= 20 && y >= 5 && y <= 17;
                const int expected = !inside ? 77 : c.rows[y % 8][x % 8] == '#' ? 9 : 0;
                wrong += Pixel(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << "pattern " << c.pattern;
    }
}

TEST_F(Graph, SetPaletteTakesRegisters0To15AndNonNegativeColoursOnly) {
    struct Case {
        uint16_t index;
        int8_t colour;
        bool takes;
    };
    const Case cases[] = {
        {0, 5, true},    {15, 63, true}, {7, 0, true},     {16, 1, false},
        {255, 1, false}, {3, -1, false}, {3, -128, false}, {0xFFFF, 1, false},
    };
    // Before graphics start nothing is taken.
    SetPalette(2, 9);
    // Before any change register 2 holds 2, so a 9 here would mean the call was taken.
    EXPECT_EQ(Emulated::TheVga().PaletteRegisters[2], 2);
    Start();
    for (const Case& c : cases) {
        uint8_t before[16];
        // The registers are not reset between cases, so each case is compared with what the
        // earlier ones left. All 16 are checked, so a write that landed on another register would
        // show as well.
        memcpy(before, Emulated::TheVga().PaletteRegisters, sizeof before);
        SetPalette(c.index, c.colour);
        for (int r = 0; r < 16; ++r) {
            const uint8_t expected = c.takes && r == c.index ? c.colour : before[r];
            EXPECT_EQ(Emulated::TheVga().PaletteRegisters[r], expected)
                << "SetPalette(" << c.index << ", " << int{c.colour} << ") register " << r;
        }
    }
    EXPECT_EQ(
        memcmp(Emulated::TheVga().ColourTable, Emulated::DefaultColourTable, sizeof Emulated::TheVga().ColourTable), 0)
        << "the colour table is untouched";
}

TEST_F(Graph, SetRGBPaletteKeepsIndexMod256AndComponentsMod64) {
    Start();
    struct Case {
        int16_t index, red, green, blue;
        uint8_t entry, r, g, b;
    };
    // Index and components keep their low 8 and 6 bits: 2000 is 31 * 64 + 16 and gives 16, and 300
    // gives entry 44. Negative values wrap the same way, which the % operator would not do: -65 is
    // -2 * 64 + 63 and gives 63, and index -1 gives entry 255.
    const Case cases[] = {
        {75, 2000, 2000, 2000, 75, 16, 16, 16}, {95, 0, 1979, 63, 95, 0, 59, 63},      {300, 64, 65, 127, 44, 0, 1, 63},
        {-1, -1, -64, -65, 255, 63, 0, 63},     {-256, 32767, -32768, 1, 0, 63, 0, 1},
    };
    for (const Case& c : cases) {
        SetRGBPalette(c.index, c.red, c.green, c.blue);
        const Emulated::Rgb6& e = Emulated::TheVga().ColourTable[c.entry];
        EXPECT_EQ(e.Red, c.r) << c.index;
        EXPECT_EQ(e.Green, c.g) << c.index;
        EXPECT_EQ(e.Blue, c.b) << c.index;
    }
}

TEST_F(Graph, TextCellsAre8By8AndOnlyGlyphBitsAreDrawn) {
    Start();
    EXPECT_EQ(TextWidth(Str("")), 0);
    // Nine letters and eight spaces, 17 cells of 8 pixels.
    EXPECT_EQ(TextWidth(Str("M O R V E N T I L")), 136);
    // A background other than 0, so that clear glyph bits drawn as colour 0 would be counted as
    // wrong.
    SetFillStyle(SolidPattern, 9);
    Bar(0, 0, 319, 199);
    SetColor(0x0105);  // the low byte is the colour
    // The hexadecimal escape ends at the g, which is not a hexadecimal digit. A letter from a to f
    // in that place would be read as part of the escape.
    OutTextXY(10, 20, Str("A\x84g"));
    // The VGA BIOS's glyphs for A, 84h (a with two dots) and g.
    const char* const cells[3][8] = {
        {"..##....", ".####...", "##..##..", "##..##..", "######..", "##..##..", "##..##..", "........"},
        {"##..##..", "........", ".####...", "....##..", ".#####..", "##..##..", ".######.", "........"},
        {"........", "........", ".###.##.", "##..##..", "##..##..", ".#####..", "....##..", "#####..."},
    };
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t expected = 9;
            // The three cells cover x from 10 to 33 and y from 20 to 27. Pixel (18, 20), for
            // instance, is cell 1, row 0, column 0, a set bit, so it must be 5.
            if (x >= 10 && x < 34 && y >= 20 && y < 28 && cells[(x - 10) / 8][y - 20][(x - 10) % 8] == '#')
                expected = 5;
            wrong += Pixel(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Graph, ATextCellCrossingTheRightOrBottomEdgeIsLeftOut) {
    Start();
    SetColor(7);
    const String block = Str("\xDB\xDB");  // the full block: all 64 bits set
    struct Case {
        int16_t x, y;
        int cellsDrawn;
    };
    // A cell is drawn only if its last column, x + 7, is at most 319 and its last row, y + 7, at
    // most 199. From x = 305 the first cell ends at 312 and the second at 320, so only one is
    // drawn.
    const Case cases[] = {
        {304, 0, 2},                            // the second cell ends on the last column
        {305, 0, 1},                            // the second cell would end past it
        {312, 0, 1}, {313, 0, 0}, {0, 192, 2},  // ends on the last row
        {0, 193, 0},
    };
    for (const Case& c : cases) {
        // Setting the mode on the adapter itself clears the last case's cells, while the graphics
        // interface stays active and keeps colour 7.
        Emulated::TheVga().SetMode(0x13);
        OutTextXY(c.x, c.y, block);
        // The full block sets 64 pixels a cell, so a cell cut at the edge instead of left out
        // would give a different count.
        EXPECT_EQ(CountPixels(7), 64 * c.cellsDrawn) << "(" << c.x << ", " << c.y << ")";
        if (c.cellsDrawn > 0) {
            EXPECT_EQ(Pixel(c.x, c.y), 7);
        }
    }
}

}  // namespace
