// The program's own line of execution inside the core. The program's loop
// runs to a key as written, and a libretro frontend calls the core once a
// frame and must get control back: so the program runs on a stack of its
// own, on the frontend's thread, and hands control back where it waits.
// coroutine_posix.cpp (ucontext) and coroutine_win.cpp (fibers) are the two
// ways of switching stacks; nothing else differs.
#pragma once

namespace Libretro::Coroutine {

// Makes a fresh stack on which body starts at the next Resume, dropping any
// body started before that had not finished. False when no stack can be had.
bool Start(void (*body)());

// Runs the body until it calls HandBack or Finish. Returns true while the body
// can be resumed again, false once it has finished (or none was started).
bool Resume();

// From the body: back to the caller of Resume; returns at the next Resume.
void HandBack();

// From the body: back to the caller of Resume for good.
[[noreturn]] void Finish();

// Whether the code running now is the body's.
bool InBody();

// Drops the body and its stack, wherever it stands (from outside the body).
void Discard();

}  // namespace Libretro::Coroutine
