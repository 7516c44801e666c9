// The standard descriptors of a desktop program or tool.
#pragma once

namespace Host {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file, terminal or display connection opened later takes one of
// their numbers (and the console line or a report written to it lands in
// that). Every desktop program and tool calls it first thing in main.
void OpenStandardDescriptors();

}  // namespace Host
