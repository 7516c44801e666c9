// The standard descriptors of a desktop program or tool, made sure of before
// anything else is opened, and whether there is anything to write on.
// Implemented by platform/unix/descriptors.cpp and
// platform/win/descriptors.cpp.
#pragma once

namespace Host {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file, terminal or display connection opened later takes one of
// their numbers (and the console line or a report written to it lands in
// that). Every desktop program and tool calls it first thing in main.
void OpenStandardDescriptors();

// True when the program was started as a menu entry or the desktop's shell
// starts it, with nothing to write on: on Windows from Explorer (no console,
// no standard handles), with or without a file dropped on it; on Unix never
// (its menu entry says --start-screen).
// Known once OpenStandardDescriptors has run.
bool StartedFromShell();

}  // namespace Host
