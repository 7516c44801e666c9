// The .COM's start-up hands over to ComMain, which each program built for
// DOS defines once: the demo itself runs the whole program, a test program
// its own sequence.
//
// Memory, in the program's one segment (com.ld): code and data from 100h,
// then the graphics buffer, then the 16 KiB stack. The start-up code checks
// that the block DOS gave the program holds all of it and gives the rest of
// the block back; a block too small ends the run at once (OutOfMemoryStatus).
#pragma once
#include <stdint.h>

[[noreturn]] void ComMain();

namespace Com {

// The exit code when DOS gave the program too little memory: DOS's own
// error number for "insufficient memory". The display is left as it was.
constexpr uint8_t OutOfMemoryStatus = 8;

extern "C" uint8_t __buffer_start[], __buffer_end[], __stack_bottom[], __stack_top[];

// The paragraphs of the block DOS gave the program, as it gave them, before
// the start-up code gave back what the program does not need.
extern "C" uint16_t DosBlockParagraphs;

// The 4096-byte work buffer of the graphics interface.
inline uint16_t BufferStart() { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(__buffer_start)); }
inline uint16_t BufferEnd() { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(__buffer_end)); }

// The stack: from StackBottom up to StackTop (exclusive).
inline uint16_t StackBottom() { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(__stack_bottom)); }
inline uint16_t StackTop() { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(__stack_top)); }

}  // namespace Com
