#include "measure/process_cpu.h"

#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Measure {

double CpuMs(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = fopen(path, "r");
    if (f == nullptr) return 0;
    // Fields 14 and 15 (utime, stime), after the command's name in parentheses.
    unsigned long user = 0, system = 0;
    const int got = fscanf(f, "%*d (%*[^)]) %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system);
    fclose(f);
    return got == 2 ? (user + system) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK)) : 0;
}

pid_t ServerOf(Display* display) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return 0;
    return peer.pid;
}

}  // namespace Measure
