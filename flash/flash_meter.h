// Flashing measured on a sequence of RGB frames of one size at a known rate,
// by WCAG 2.2's success criterion 2.3.1 (general and red flashes) and by
// ITU-R BT.1702's saturated-red rule: for each rule, the most flashes in any
// one second that cover at least a quarter of some 10-degree field (a third
// of the picture's width by a third of its height). A count here is never
// below BT.1702's and Ofcom's, which take a quarter of the whole screen.
// flash_meter.cpp has the definitions as they are followed.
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
