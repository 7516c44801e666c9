// REINIT: graphics started as the program starts them, then InitGraph again
// while they are active, then CloseGraph. Its ERRORLEVEL is the second
// call's result code negated (11 when it is refused), 1 when the first
// start fails; the mode CloseGraph leaves is for TEXTDUMP to read.
#include <stdint.h>

#include "platform/dos/com.h"
#include "platform/dos/realmode.h"
#include "program/library/graph.h"
#include "program/library/vga256.h"

namespace {
int16_t Found() { return 1; }
}  // namespace

void ComMain() {
    ReadyGraphics();
    InstallUserDriver(Str("VGA256"), Found);
    RegisterDriverImage(Vga256DriverImage);
    int16_t driver = Autodetection, mode = 0;
    InitGraph(driver, mode, Str(""));
    if (GraphResult() != ResultSuccess) RealMode::Terminate(1);
    driver = Autodetection;
    InitGraph(driver, mode, Str(""));
    const int16_t again = GraphResult();
    CloseGraph();
    RealMode::Terminate(static_cast<uint8_t>(-again));
}
