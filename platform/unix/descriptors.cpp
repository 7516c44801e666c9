// The standard descriptors, made sure of before anything else opens a file.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/desktop/descriptors.h"

namespace Host {

void OpenStandardDescriptors() {
    // open() takes the lowest free number, and the numbers below fd are open
    // by then, so a closed 0, 1 or 2 gets /dev/null on its own number.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) (void)open("/dev/null", O_RDWR);
}

bool StartedFromShell() { return false; }

}  // namespace Host
