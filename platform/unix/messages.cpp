// The program's texts and failures on Unix (messages.h): standard output and
// standard error.
#include "platform/desktop/messages.h"

#include <stdio.h>

namespace Host {

int ShowText(const char* text) {
    if (fputs(text, stdout) >= 0 && fflush(stdout) == 0) return 0;
    perror("morventil: cannot write to standard output");
    return 1;
}

void ShowError(const char* line) { fprintf(stderr, "%s\n", line); }

}  // namespace Host
