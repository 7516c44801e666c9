// Flashing measured on a sequence of frames, by the definitions of WCAG 2.2's
// success criterion 2.3.1 (three flashes or below threshold) and by the
// saturated-red rule of ITU-R BT.1702 (which Ofcom's guidance and the
// Harding test apply):
//
// - Each pixel's relative luminance: its sRGB components linearised and
//   weighted 0.2126, 0.7152, 0.0722.
// - A general transition: a change of relative luminance of at least 0.1
//   (10 % of the maximum, 1.0) between a peak and the following valley, or a
//   valley and the following peak, where the darker of the two is below 0.80.
//   Peaks and valleys are followed with that threshold as hysteresis: a
//   pixel's luminance has to come back from its extreme by 0.1 before the
//   extreme counts as a peak or valley, so ripples smaller than a
//   transition never split one.
// - A red transition: a change between two states, one of them saturated red
//   (R / (R + G + B) >= 0.8, with the linearised components), whose
//   chromaticities in the CIE 1976 UCS diagram (u', v') lie more than 0.2
//   apart. Black and greys take the white point's chromaticity.
// - A saturated-red transition (ITU-R BT.1702): a change of the red swing,
//   (R - G - B) x 320 where the colour is saturated red and 0 elsewhere
//   (platform/emulated/light.h), of at least 20 between a peak and the
//   following valley or a valley and the following peak, followed with that
//   threshold as hysteresis as the general transitions are.
// - A flash is a pair of opposing transitions of one rule: a pixel with T
//   transitions of it in a one-second window flashed T / 2 times (rounded
//   down) in it. (The general and saturated-red transitions alternate, as
//   the peaks and valleys of one quantity do; the red ones go to or from
//   saturated red.) A window is every run of frames whose instants fit in
//   one second (71 frames at the beam's 70.086 a second).
// - The area rule, for each rule alike: flashes count only where the pixels
//   flashing at least that often in the same second cover at least a
//   quarter of some 10-degree field, which is a 341 x 256 rectangle of a
//   1024 x 768 screen: a third of the picture's width by a third of its
//   height, anywhere in it. (The frames passed in are the whole 4:3
//   picture, every pixel the same area.)
//   ITU-R BT.1702 and Ofcom count flashes over a quarter of the whole
//   screen, nine times that area: a count here is never below theirs.
//
// Not modelled: the exception for fine, balanced patterns (checkerboards of
// squares under 0.1 degree), which a picture of wide bands never meets.
//
// The meter takes any sequence of RGB frames of one size at a known rate.
#pragma once
#include <stdint.h>

#include <vector>

#include "platform/emulated/flash_rules.h"

namespace Flash {

struct FlashFigures {
    uint64_t Frames = 0;
    // The most flashes in any one-second window over at least a quarter of
    // some 10-degree field: above 3 fails the criterion.
    int GeneralFlashes = 0;
    int RedFlashes = 0;           // WCAG 2.2: a change of (u', v') to or from saturated red
    int SaturatedRedFlashes = 0;  // ITU-R BT.1702: swings of (R - G - B) x 320 of saturated red
    // The share of the picture (0 to 1) whose pixels flash more than three
    // times, by any of the rules, in some one-second window.
    double FlashingShare = 0;
};

class FlashMeter {
public:
    // Frames of width x height pixels, framesPerSecond of them a second.
    FlashMeter(int width, int height, double framesPerSecond);

    // The next frame: width x height pixels, 0x..RRGGBB each (the top byte is
    // ignored), row after row.
    void Add(const uint32_t* frame);

    FlashFigures Figures() const;

    // The 10-degree field in pixels of the frame.
    int FieldWidth() const { return FieldW; }
    int FieldHeight() const { return FieldH; }
    // Frames in one window.
    int WindowFrames() const { return Window; }

    static constexpr int Limit = 3;  // flashes a second the criterion allows

private:
    // Whether the pixels whose count (in counts) is at least threshold cover
    // a quarter of some field.
    bool Covers(const std::vector<uint8_t>& counts, int threshold);

    int Width, Height, FieldW, FieldH, Window;
    uint64_t Added = 0;
    std::vector<FlashRules::Tracker> States;
    std::vector<uint8_t> Events;  // Window frames of events, a ring
    // Transitions in the window now, by each rule.
    std::vector<uint8_t> GeneralInWindow, RedInWindow, SaturatedRedInWindow;
    std::vector<uint8_t> MostFlashes;  // each pixel's most flashes, by any rule, in any window
    std::vector<uint8_t> Mask;
    std::vector<uint32_t> Sums;
    int BestGeneral = 0, BestRed = 0, BestSaturatedRed = 0;
};

}  // namespace Flash
