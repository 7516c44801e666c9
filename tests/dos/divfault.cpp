// DIVFAULT: the run-time services started as the program starts them, then
// a division by zero; the fault handler must report it and end with 200.
#include <stdint.h>

#include "platform/dos/com.h"
#include "program/library/runtime.h"

namespace {
volatile int16_t Zero = 0;
volatile int16_t Quotient;
}  // namespace

void ComMain() {
    StartRunTime();
    Quotient = static_cast<int16_t>(100 / Zero);
    HaltProgram(0);
}
