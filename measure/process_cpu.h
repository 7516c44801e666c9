// What the measuring tools read of other processes: the CPU time a process
// has used so far (its own threads, from /proc), and which process serves an
// X connection.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

namespace Measure {

// User and system time of the process, in milliseconds; 0 when it cannot be
// read (no such process).
double CpuMs(pid_t pid);

// The X server at the other end of the display's connection, when it is a
// local one; 0 otherwise.
pid_t ServerOf(Display* display);

}  // namespace Measure
