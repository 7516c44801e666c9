// What the desktop program says before any window of its own: the text it
// was asked for (--help, --version) and its one-line failures, shown where
// the person who started it reads them. Implemented by
// platform/unix/messages.cpp (standard output and standard error) and
// platform/win/messages.cpp (those or the console, and a message box where
// the program has none of them: started from Explorer). Known once
// OpenStandardDescriptors (descriptors.h) has run.
#pragma once

namespace Host {

// Shows the text; 0 when it was all shown, else 1 after a line that says
// why.
int ShowText(const char* text);

// Shows one line (with no line end) that says what failed.
void ShowError(const char* line);

}  // namespace Host
