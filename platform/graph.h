// The driver-based graphics interface: a driver table, result codes, the
// 320x200 256-colour drawing driver, solid and patterned bars, 8x8 text and
// the palette. Freestanding; it reaches the display only through adapter.h.
//
// Failures are reported through a result code that GraphResult returns and
// clears. Arguments out of range are ignored silently where noted.
#pragma once
#include <stdint.h>
#include "platform/pstring.h"

// Result codes.
constexpr int16_t grOk = 0;
constexpr int16_t grNotDetected = -2;
constexpr int16_t grFileNotFound = -3;
constexpr int16_t grInvalidDriver = -4;
constexpr int16_t grNoLoadMem = -5;
constexpr int16_t grError = -11;

// Driver codes reported by DetectGraph and taken by InitGraph.
constexpr int16_t Detect = 0;
constexpr int16_t CGA = 1;
constexpr int16_t MCGA = 2;
constexpr int16_t EGA = 3;
constexpr int16_t EGA64 = 4;
constexpr int16_t EGAMono = 5;
constexpr int16_t HercMono = 7;
constexpr int16_t VGA = 9;

constexpr uint16_t SolidFill = 1;

// A detection routine handed to InstallUserDriver: a mode of 0 or more when
// its hardware is present, negative otherwise.
using DetectRoutine = int16_t (*)();

// Makes the interface ready: only the six built-in drivers in the table,
// none registered, result code 0, graphics inactive. The run calls it once
// at start, after the run-time services.
void ReadyGraphics();

// Hardware test only; never calls the installed detection routines. Driver:
// VGA 9, MCGA 2, EGA class 3 to 5, CGA 1, Hercules 7, or -2 when nothing is
// found (also left as the result code). Mode: the driver's highest mode.
void DetectGraph(int16_t& driver, int16_t& mode);

// Adds the driver, its name upper-cased, after the six built-in drivers and
// returns its table number plus 10 (16 for the first); grError once the
// table holds ten drivers.
int16_t InstallUserDriver(const String& name, DetectRoutine detect);

// Registers a driver image held in memory. The image begins "pk", followed
// by the length-prefixed name of the driver it holds. Returns the driver's
// table number, grInvalidDriver when the image is not one or names no
// installed driver, grError while graphics are active.
int16_t RegisterDriverImage(const uint8_t* image);

// Driver 0 detects: the installed detection routines are called in table
// order and the first result of 0 or more picks that driver (driver := its
// number plus 10) and is the mode; failing that the hardware test picks a
// built-in driver. The picked driver must be registered (path is where a
// driver file would be looked for; this interface reads no files:
// grFileNotFound). Records the mode in force, sets mode 13h, palette
// register 0 = 0, the viewport to the screen, the 8x8 font justified left and
// top, drawing and fill colour 255, solid fill. Result codes: grNotDetected
// when nothing is found, grNoLoadMem when the 4096-byte buffer cannot be had,
// grInvalidDriver for a driver number not in the table.
void InitGraph(int16_t& driver, int16_t& mode, const String& path);

// The last result code; resets it to grOk.
int16_t GraphResult();

int16_t GetMaxX();  // 319
int16_t GetMaxY();  // 199

// The low byte is the drawing colour (text).
void SetColor(uint16_t colour);

// Pattern 0 to 11 (0 empty, 1 solid, 2 to 11 patterned); any other pattern
// sets grError and changes nothing. The low byte of colour is the fill colour.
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
