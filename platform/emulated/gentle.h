// The gentle view: the emulated PC shown so that its picture does not flash.
// The program runs its own code and makes the same writes in the same order;
// below it the machine is GentleSlowdown times slower, a shown colour moves
// towards the beam's by at most GentleStepPerSecond of its range a second,
// and a pixel's step that would make its sixth transition of any flash rule
// (flash_rules.h) within GentleWindowFrames frames is cut short or held: no
// shown pixel flashes more than twice in any second by any rule. The VGA's
// registers, colour table and memory are never touched; only the frames
// handed out are softened (gentle.cpp says why each of the three is needed).
#pragma once
#include <stdint.h>

#include "platform/emulated/flash_rules.h"
#include "platform/emulated/vga.h"

namespace Emulated {

constexpr uint32_t GentleSlowdown = 100;
constexpr double GentleStepPerSecond = 0.6;
// The frames of the beam whose instants fit in one second, and the most
// transitions a shown pixel may make in them: two flashes and a half.
constexpr int GentleWindowFrames = static_cast<int>((DotsPerSecond + DotsPerFrame - 1) / DotsPerFrame);
constexpr int GentleTransitionsPerWindow = 5;

// Chooses the gentle view (true) or the full effect (false) for the run
// about to start: call it before the program sets its first mode (before
// RunMorventil), once a run. The full effect is what a run shows unless this
// is called. Each call starts the softened picture over from black.
void ShowGently(bool gentle);
bool ShownGently();

// The limit on how fast a shown colour may change, frame by frame. The Vga
// passes each frame its beam completes through it while the gentle view is
// chosen.
class Softener {
public:
    // Shown colours start black.
    void Reset();
    // The beam completed frame (FramePixels, 0xFFRRGGBB) as frame number
    // completed: the shown frame moves towards it.
    void Take(const uint32_t* frame, uint64_t completed);
    const uint32_t* Frame() const { return Shown; }
    // As Vga::LinesChanged, for the shown frames.
    const uint64_t* LinesChanged() const { return LineChanged; }

    // How far a linear component (0..LinearMax) may move in one frame.
    static constexpr int LinearMax = Light::LinearMax;
    static constexpr int StepPerFrame = static_cast<int>(GentleStepPerSecond * LinearMax * DotsPerFrame /
                                                         DotsPerSecond);

private:
    // What each pixel shows, and its transitions; laid out without padding,
    // so that two pixels compare byte by byte.
    struct Pixel {
        FlashRules::Tracker Rules;
        // The frames (number + 1) of its last transitions, newest first; 0 for none.
        uint32_t Transitions[GentleTransitionsPerWindow];
        uint16_t Linear[3];  // linear light, 0..LinearMax
        uint16_t Unused;
    };
    static_assert(sizeof(Pixel) == sizeof(FlashRules::Tracker) + 4 * GentleTransitionsPerWindow + 8, "no padding");
    // Moves p towards the beam's linear colour target, within the budget, as
    // frame number completed; returns the colour it shows.
    uint32_t Step(Pixel& p, uint32_t shown, const uint16_t target[3], uint64_t completed);

    Pixel Pixels[Vga::FramePixels];
    // 1 where a pixel's state is its left neighbour's, and held there only:
    // its own in Pixels is stale.
    uint8_t SameAsLeft[Vga::FramePixels];
    uint32_t Shown[Vga::FramePixels];
    uint64_t LineChanged[VisibleLines];
};

}  // namespace Emulated
