// The gentle view's softener: the frames it shows move towards the picture
// the emulated VGA shows, each shown colour at a limited pace
// (GentleStepPerSecond of its range a second) and within a budget of
// transitions by the three flash rules, so that the picture does not flash.
// The program and the adapter are left as they are: the softener only reads
// the adapter's video memory, palette registers and colour table when the
// beam completes a frame (shown.h chooses it and hands its frames out).
// gentle.cpp says how.
#pragma once
#include <stdint.h>

#include "platform/emulated/flash_rules.h"
#include "platform/emulated/vga.h"

namespace Emulated {

constexpr uint32_t GentleSlowdown = 100;
constexpr double GentleStepPerSecond = 0.6;
// The frames of the beam whose instants fit in one second, and the most
// transitions a shown pixel may make in them, by each rule.
constexpr int GentleWindowFrames = static_cast<int>((DotsPerSecond + DotsPerFrame - 1) / DotsPerFrame);
constexpr int GentleTransitionsPerWindow = 3;

// How much wider than the flash rules the budget draws them, so that what an
// 8-bit encoding with 4:2:0 chroma makes of a shown colour (a few codes of
// its chroma either way) makes no more transitions than the budget counted
// (docs/photosensitivity.md has how these were chosen).
namespace Margin {
// Saturated red: the band R / (R + G + B) = 0.8 +- RedShare, in which an
// encoding may read a colour as red or not.
constexpr float RedShare = 0.05f;
// The steps the budget counts a transition from, below the rules' own.
constexpr float RedSwingStep = 15;         // against 20
constexpr float LuminanceStep = 0.09f;     // against 0.1
constexpr float DarkerBelow = 0.85f;       // against 0.80
constexpr float ChromaticityStep = 0.16f;  // against 0.2
}  // namespace Margin

class Softener {
public:
    // Shown colours start black, every pixel's state that of its value.
    void Reset();
    // The beam has completed frame number completed of vga: the shown frame
    // moves towards the picture as vga shows it now.
    void Take(const Vga& vga, uint64_t completed);
    // The shown frame: 400 lines of 320 pixels, 0xFFRRGGBB.
    const uint32_t* Frame() const { return Shown; }
    // As Vga::BeamLinesChanged, for the shown frames.
    const uint64_t* LinesChanged() const { return LineChanged; }

    // How far a linear component (0..LinearMax) may move in one frame.
    static constexpr int LinearMax = Light::LinearMax;
    static constexpr int StepPerFrame = static_cast<int>(GentleStepPerSecond * LinearMax * DotsPerFrame /
                                                         DotsPerSecond);

    // The budget's own reading of a colour: the rules' quantities, its share
    // of red, and its red swing measured whatever its share.
    struct Reading {
        FlashRules::Colour Exact;
        float Share;  // R / (R + G + B), 0 for black
        float Swing;  // (R - G - B) x 320
        bool RedLow;  // the share is at least 0.8 - RedShare: an encoding may read it as red
    };
    static Reading Read(uint32_t rgb);

    // A pixel's budget, by the rules and by their margins. Laid out without
    // padding, so that two compare byte by byte.
    struct Budget {
        FlashRules::Tracker Rules;  // as the flash measure follows it
        float Low, High;            // the luminance's valley and peak, with the margin's step
        // The red swing of the side of the band it was last beyond (that of
        // saturated red, or 0), followed through its valleys and peaks.
        float SideSwingLow, SideSwingHigh;
        float AnchorU, AnchorV;
        int8_t Direction, SideSwingDirection;
        uint8_t RedSide;  // last beyond the band on the side of saturated red
        uint8_t AnchorRed;
        uint8_t Unused[8];
        // The frames (number + 1) of its last transitions, newest first (0
        // for none, and for any older than the window): by the rules
        // themselves ([0]) and by their margins ([1]), each by general, red
        // and saturated red. Each has room for GentleTransitionsPerWindow.
        uint64_t Transitions[2][3][GentleTransitionsPerWindow];

        void Start(const Reading& r);
        // The next shown colour: the rules it makes a transition of
        // (FlashRules' bits) by the rules themselves and by the margins.
        struct Events {
            uint8_t Exact, Margins;
        };
        Events Take(const Reading& r);
    };
    // Whether budget b has room for a step from shown to next that makes
    // events.
    static bool Room(const Budget& b, Budget::Events events, const Reading& shown, const Reading& next);

private:
    struct State {
        uint16_t Linear[3];  // the light shown, 0..LinearMax
        uint16_t Value;      // the pixel value whose colour it follows
        uint32_t Colour;     // what it shows, 0xFFRRGGBB
        uint32_t Pixels;     // how many pixels of the frame it shows
        Budget Kept;
    };
    static_assert(sizeof(Budget) == sizeof(FlashRules::Tracker) + 24 + 12 + 6 * 8 * GentleTransitionsPerWindow,
                  "no padding");

    // The states: one for each pixel value (0..255), then those of pixels
    // whose value changed while their colour differed from the value's.
    static constexpr int Values = 256;
    static constexpr int MostStates = 4096;
    bool Same(const State& a, const State& b) const;
    // A colour a state may show next, with its budget after it.
    struct Next {
        uint16_t Linear[3];
        uint32_t Colour;
        Budget Kept;
        Budget::Events Events;
    };
    // Whether state s, showing shown, has room to show the light at (then
    // next is that); shows is false where at shows the colour s shows.
    static bool Fits(const State& s, const Reading& shown, const uint16_t at[3], Next& next, bool& shows);
    void Show(State& s, const Next& next, uint64_t completed);
    // The frame's step of state s towards target, its pixel value's colour;
    // true where it is held: its colour has somewhere to go and the budget
    // has room for no part of the way.
    bool Step(State& s, uint32_t target, uint64_t completed);
    // Held state s moves along its own ray instead, towards its goal's
    // luminance (else away from it), by the least that shows and that the
    // budget has room for; or stays.
    void Drift(State& s, uint32_t target, uint64_t completed);
    int Own(const State& from);  // a state of its own, from; -1 when none is left
    void Rows(const Vga& vga);
    void Draw(uint64_t completed);

    State States[MostStates];
    int Free[MostStates];
    int Frees = 0;
    int InUse = Values;  // the states beyond it have never been taken
    // The states held in this frame's steps, and whether any colour shown moved.
    uint16_t Held[MostStates];
    int Helds = 0;
    bool Moved = false;
    // Each row's video memory as last taken, and each pixel's state.
    uint8_t Memory[Vga::Width * Vga::Height];
    uint16_t Of[Vga::Width * Vga::Height];
    bool Text = true;  // the beam shows a text mode: every pixel black
    // Each row as runs of one state, for drawing.
    struct RowRuns {
        uint16_t Count;
        uint16_t End[Vga::Width];
        uint16_t State[Vga::Width];
    };
    RowRuns Runs[Vga::Height];
    uint32_t Shown[Vga::FramePixels];
    uint64_t LineChanged[VisibleLines];
};

}  // namespace Emulated
