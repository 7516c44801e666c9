// The end a signal would have brought had no handler been installed: for a
// handler that has done its part (or found the signal is not its business)
// and must now let the process end by that signal, so that its status tells
// the truth (a shell's 128 + N).
#pragma once

namespace Host {

// Restores the signal's default action, unblocks it and raises it. Safe in a
// signal handler. A signal whose default action is to go on ends the process
// with 128 + signal instead.
[[noreturn]] void EndByDefaultAction(int signal);

}  // namespace Host
