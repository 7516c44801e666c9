// What the page gives the program running in it (page_library.js, over the
// page's script in index.html). Every call is made on the program's one
// thread, the page's own; only WaitForPage returns to the browser meanwhile.
#pragma once
#include <stdint.h>

extern "C" {

// 1 when the page has a canvas with a 2D context to show the picture on.
int PageHasCanvas();

// The picture is shown from now on (the 256-colour mode), or no more.
void PageOpenPicture();
void PageClosePicture();

// The size in device pixels that the 4:3 picture takes on the page.
void PagePictureSize(int* width, int* height);
// Shows width x height pixels, 4 bytes each: red, green, blue, alpha.
void PageShowPicture(const uint32_t* pixels, int width, int height);

// How many times the display has refreshed (requestAnimationFrame) while the
// picture was shown.
uint32_t PageRefreshes();

// The next key event of the page's keyboard: a keystroke as the PC BIOS puts
// it in its buffer (scan code in the high byte, character in the low byte),
// PageCtrlBreak, or PageNoKey when none waits.
int PageNextKey();
constexpr int PageNoKey = -1;
constexpr int PageCtrlBreak = 0x10000;

// Returns to the browser for up to ms milliseconds; ends early when a key
// arrives or the display refreshes. Returns at once when a key is waiting.
void WaitForPage(double ms);

// The clock the run keeps to, in milliseconds: monotonic, and standing still
// while the page is hidden.
double PageClockMs();

// The local time of day: hours, minutes, seconds, hundredths.
void PageTimeOfDay(uint8_t time[4]);

// The run is over with this exit status: the page takes the text screen
// (720x400 colour indices, their 16 colours as 0xAARRGGBB, and the 80x25
// cells) and the program's stack is unwound. Never returns.
[[noreturn]] void PageEndRun(int status, const uint8_t* screen, const uint32_t* colours, const uint16_t* cells,
                             int cursorColumn, int cursorRow);

// For tests: the bytes of the emulated adapter, handed to the page.
void PageTakeDump(const uint8_t* bytes, int length);
}
