// The gentle view: a way of showing the emulated PC, like the window's size,
// that keeps its picture from flashing. The program runs its own code and
// makes the same colour-table writes in the same order; three things change,
// all below it:
//
// - The emulated machine is slower: each port write costs GentleSlowdown
//   times the bus time of 1991, so the program makes its sweeps that many
//   times fewer a second (about 12 instead of 1,190), and the shown colours
//   can follow them: the nested bars show as a tunnel of colours that move.
//   Its draws, its writes and the keys it sees are the same; a key ends the
//   run at the next look at the keyboard, which now comes after a longer
//   sweep (84 ms).
// - What the beam drew is shown through a limit on how fast a shown colour
//   may change: each pixel's red, green and blue, in linear light, move
//   towards the beam's by at most GentleStepPerSecond of the full range a
//   second. A pixel's relative luminance then changes by at most that much
//   a second; four flashes are eight opposing changes, with seven swings of
//   at least 0.1 between them, which a second at 0.6 cannot hold.
// - A budget of transitions: each shown pixel is followed by the three flash
//   rules (flash_rules.h: general, red by WCAG 2.2, saturated red by ITU-R
//   BT.1702) exactly as the flash measure follows it, and a step that would
//   make its sixth transition, of any rule, within GentleWindowFrames frames
//   is cut short to one that makes none, or held. No shown pixel then flashes
//   more than twice in any second by any of the rules. The red rules need
//   this: a colour crossing the line of saturated red changes its red swing
//   at once, however slowly its components move.
//
// The emulated VGA's registers, colour table and video memory are never
// touched: only the frames it hands out (CompletedFrame, LinesChanged and
// OnFrame) are the softened ones.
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
