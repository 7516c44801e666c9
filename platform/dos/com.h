// The .COM's start-up hands over to ComMain, which each program built for
// DOS defines once: the demo itself runs the whole program, a test program
// its own sequence.
#pragma once
#include <stdint.h>

[[noreturn]] void ComMain();

namespace Com {
// The program's stack: the top 16 KiB of its 64 KiB segment.
constexpr uint32_t StackBottom = 0x10000 - 16 * 1024;
// The first byte after the program's zeroed data; free memory runs from here
// to StackBottom.
uint16_t FreeMemoryStart();
}  // namespace Com
