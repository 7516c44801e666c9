// The binding each desktop program's main chooses (host.h).
#include "platform/desktop/host.h"

#include <stdio.h>

#include "program/library/runtime.h"

namespace Host {

namespace {
Binding TheBinding;
}  // namespace

void Bind(const Binding& binding) { TheBinding = binding; }
const Binding& Bound() { return TheBinding; }

void CannotStart(const char* why) {
    fprintf(stderr, "%s: %s\n", TheBinding.Program, why);
    HaltProgram(1);
}

void NoSuchWindow() {
    fprintf(stderr, "%s: no window 0x%llx\n", TheBinding.Program, static_cast<unsigned long long>(TheBinding.Window));
    HaltProgram(1);
}

}  // namespace Host
