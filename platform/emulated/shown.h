// The frames the emulated PC hands out to whoever shows or keeps them (a
// window, the page's canvas, the capture and flash tools): every frame the
// beam completes, in the view chosen for the run. The full effect hands out
// the beam's frames as it drew them; the gentle view (gentle.h) runs the
// machine GentleSlowdown times slower and hands out the softener's.
//
// A target chooses the view once, before the program sets its first mode,
// and knows it from then on: it hands its scaler the seams the view wants
// (scaler.h). Nothing reads the choice frame by frame.
#pragma once
#include <stdint.h>

#include "platform/emulated/vga.h"

namespace Emulated {

enum class View : uint8_t { Full, Gentle };

class ShownFrames {
public:
    // The view of the run about to start: the adapter's bus time, and what
    // the frames handed out show. Each call starts the gentle view's picture
    // over from black. A run shows the full effect unless this chooses.
    void Choose(View view);
    View Chosen() const { return Viewed; }

    // The last frame handed out: 400 lines of 320 pixels, 0xFFRRGGBB, its
    // number being the adapter's FramesCompleted; and for each line the
    // number of the frame it last changed in, as Vga::BeamLinesChanged.
    const uint32_t* Frame() const;
    const uint64_t* LinesChanged() const;

    // Called with every frame handed out, as the beam completes it.
    void (*OnFrame)(const Vga& vga, const uint32_t* frame) = nullptr;

private:
    static void Completed(const Vga& vga, const uint32_t* frame);
    View Viewed = View::Full;
};

// The one emulated adapter's frames (TheVga's).
ShownFrames& Shown();

}  // namespace Emulated
