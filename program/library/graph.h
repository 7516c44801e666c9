// The driver-based graphics interface: a driver table, result codes, the
// 320x200 256-colour drawing driver, solid and patterned bars, 8x8 text and
// the palette. Freestanding; it reaches the display only through adapter.h.
//
// Failures are reported through a result code that GraphResult returns and
// clears. Arguments out of range are ignored silently where noted.
#pragma once
#include <stdint.h>
#include "program/library/pstring.h"

// Result codes.
constexpr int16_t ResultSuccess = 0;
// Detection found no graphics hardware.
constexpr int16_t ResultNoHardware = -2;
// No driver to use: an image that is not a driver image or names no
// installed driver, a driver number not in the table, or a driver with no
// image registered (this interface reads no driver files).
constexpr int16_t ResultNoDriver = -4;
// The 4096-byte work buffer cannot be had.
constexpr int16_t ResultNoMemory = -5;
// A request the interface refuses in its present state: the driver table is
// full, graphics are already active, or a fill pattern is out of range.
constexpr int16_t ResultRefused = -11;

// The driver code that asks InitGraph to detect the hardware.
constexpr int16_t Autodetection = 0;

// What DetectGraph reports for the hardware it finds.
constexpr int16_t HardwareCga = 1;
constexpr int16_t HardwareMcga = 2;
constexpr int16_t HardwareEgaFirst = 3;  // the EGA class is 3 to 5
constexpr int16_t HardwareEgaLast = 5;
constexpr int16_t HardwareHercules = 7;
constexpr int16_t HardwareVga = 9;

// Fill pattern 1 fills every pixel in the fill colour.
constexpr uint16_t SolidPattern = 1;

// A detection routine handed to InstallUserDriver: a mode of 0 or more when
// its hardware is present, negative otherwise.
using DetectRoutine = int16_t (*)();

// Makes the interface ready: only the six built-in drivers in the table,
// none registered, result code 0, graphics inactive. The run calls it once
// at start, after the run-time services, before any other call here.
//
// The built-in drivers stand for the hardware the hardware test tells apart,
// one each, in the order of their codes: the colour graphics adapter (1), the
// multi-colour graphics array (2), an EGA with a colour display (3, 4), an
// EGA with a monochrome display (5), the Hercules card (7) and the VGA (9).
// They carry no drawing code of their own: one of them starts graphics only
// once an image naming it is registered.
void ReadyGraphics();

// Hardware test only; never calls the installed detection routines. Driver:
// VGA 9, MCGA 2, EGA class 3 to 5, CGA 1, Hercules 7, or -2 when nothing is
// found (also left as the result code). Mode: 0, the one mode each built-in
// driver has.
void DetectGraph(int16_t& driver, int16_t& mode);

// Adds the driver, its name upper-cased, after the six built-in drivers and
// returns its table number plus 10 (16 for the first); ResultRefused once the
// table holds ten drivers. Names are kept whole, up to 255 characters.
int16_t InstallUserDriver(const String& name, DetectRoutine detect);

// Registers a driver image held in memory. The image begins "pk", followed
// by the length-prefixed name of the driver it holds. Returns the driver's
// table number; ResultNoDriver when the image is not one or names no
// installed driver; ResultRefused while graphics are active.
int16_t RegisterDriverImage(const uint8_t* image);

// Driver 0 detects: the installed detection routines are called in table
// order and the first result of 0 or more picks that driver (driver := its
// number plus 10) and is the mode; failing that the hardware test picks the
// built-in driver for what it finds (driver := the hardware's code, mode :=
// 0). Driver 1 to 9 picks the built-in driver for that hardware code, 16 and
// up the installed driver of that number. The picked driver must have a
// registered image; path is where a driver file would be looked for, and
// this interface reads no files.
//
// Records the mode in force, sets mode 13h, palette register 0 = 0, the
// viewport to the screen, the 8x8 font justified left and top, drawing and
// fill colour 15 (white in the mode's default colour table), solid fill.
// Result codes: ResultNoHardware when nothing is found, ResultNoDriver for a
// driver that cannot be used, ResultNoMemory when the 4096-byte buffer
// cannot be had. While graphics are active it is refused (ResultRefused)
// and changes nothing: the mode recorded by the first call and its buffer
// stay, no detection routine is called, driver and mode are left as passed.
void InitGraph(int16_t& driver, int16_t& mode, const String& path);

// The last result code; resets it to ResultSuccess.
int16_t GraphResult();

int16_t GetMaxX();  // 319
int16_t GetMaxY();  // 199

// The low byte is the drawing colour (text).
void SetColor(uint16_t colour);

// Pattern 0 to 11; any other pattern sets ResultRefused and changes nothing.
// The low byte of colour is the fill colour. A pattern is 8x8 and lies on
// the screen's own 8x8 grid; its set bits take the fill colour and its clear
// bits colour 0:
//    0 clear          every pixel colour 0
//    1 solid          every pixel the fill colour
//    2 rows           every other row, from row 0
//    3 columns        every other column, from column 0
//    4 checks         single pixels alternating, as a chessboard
//    5 dots           one pixel in each 4x4 square, at its top-left
//    6 holes          every pixel but the one of 5
//    7 rising lines   diagonals up to the right, every 4th pixel across
//    8 falling lines  diagonals down to the right, every 4th pixel across
//    9 grid           the top row and the left column of each 8x8 square
//   10 bricks         rows of 8x4 bricks, each row shifted half a brick
//   11 blocks         4x4 squares alternating, as a chessboard
void SetFillStyle(uint16_t pattern, uint16_t colour);

// Fills x1..x2 by y1..y2, both corners included, in the fill style, clipped
// to the viewport; no outline.
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// While graphics are active, for index 0 to 15 and colour 0 or more:
// palette register index := colour. Anything else is ignored silently.
void SetPalette(uint16_t index, int8_t colour);

// No checks: colour-table entry index mod 256 gets each component mod 64,
// with no wait for the vertical retrace.
void SetRGBPalette(int16_t index, int16_t red, int16_t green, int16_t blue);

// 8 pixels per character.
uint16_t TextWidth(const String& text);

// (x, y) is the top-left of the first 8x8 cell; cells step 8 pixels right.
// Set glyph bits are drawn in the drawing colour, the rest left untouched. A
// cell crossing the viewport's right or bottom edge is left out.
void OutTextXY(int16_t x, int16_t y, const String& text);

// Sets the mode recorded by InitGraph again and frees the buffer. Nothing
// else restores the text mode.
void CloseGraph();
