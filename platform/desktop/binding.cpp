// The binding each desktop program's main chooses (host.h).
#include "platform/desktop/host.h"

namespace Host {

namespace {
Binding TheBinding;
}  // namespace

void Bind(const Binding& binding) { TheBinding = binding; }
const Binding& Bound() { return TheBinding; }

}  // namespace Host
