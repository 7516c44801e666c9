/*
 * Ends the process by a signal, even from that signal's handler.
 */
#include "platform/unix/default_action.h"

#include <signal.h>
#include <unistd.h>

namespace Host {

void EndByDefaultAction(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // Blocked while its handler runs, the signal would otherwise stay pending past raise.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace Host
