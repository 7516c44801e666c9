#include "platform/emulated/shown.h"

#include "platform/emulated/emulated.h"
#include "platform/emulated/gentle.h"

namespace Emulated {

namespace {
Softener TheSoftener;
}  // namespace

ShownFrames& Shown() {
    static ShownFrames frames;
    return frames;
}

void ShownFrames::Choose(View view) {
    Viewed = view;
    Vga& vga = TheVga();
    const bool gentle = view == View::Gentle;
    vga.PortWriteDots = gentle ? PortWriteDotsOf1991 * GentleSlowdown : PortWriteDotsOf1991;
    // The full effect leaves the softener's memory untouched.
    if (gentle) TheSoftener.Reset();
    vga.OnBeamFrame = Completed;
}

const uint32_t* ShownFrames::Frame() const {
    return Viewed == View::Gentle ? TheSoftener.Frame() : TheVga().BeamFrame();
}

const uint64_t* ShownFrames::LinesChanged() const {
    return Viewed == View::Gentle ? TheSoftener.LinesChanged() : TheVga().BeamLinesChanged();
}

void ShownFrames::Completed(const Vga& vga, const uint32_t* frame) {
    ShownFrames& shown = Shown();
    if (shown.Viewed == View::Gentle) {
        TheSoftener.Take(vga, vga.FramesCompleted());
        frame = TheSoftener.Frame();
    }
    if (shown.OnFrame != nullptr) shown.OnFrame(vga, frame);
}

}  // namespace Emulated
