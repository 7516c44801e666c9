// Flashing measured on a sequence of RGB frames of one size, each with the
// instant it is shown from (or at a steady rate), by WCAG 2.2's success
// criterion 2.3.1 (general and red flashes) and by ITU-R BT.1702's
// saturated-red rule: for each rule, the most flashes in any one second that
// cover at least a quarter of some 10-degree field (a third of the picture's
// width by a third of its height). A count here is never below BT.1702's and
// Ofcom's, which take a quarter of the whole screen. flash_meter.cpp has the
// definitions as they are followed.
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
    // Frames of width x height pixels; framesPerSecond of them a second for
    // Add(frame), or 0 when each comes with its instant.
    FlashMeter(int width, int height, double framesPerSecond = 0);

    // The next frame: width x height pixels, 0x..RRGGBB each (the top byte is
    // ignored), row after row, shown from seconds on (never before the frame
    // before it). False, and the frame not measured, when it would make more
    // than MostWindowFrames frames within one second.
    bool Add(const uint32_t* frame, double seconds);
    // The same at the steady rate: frame k is shown from k / framesPerSecond.
    void Add(const uint32_t* frame) { Add(frame, static_cast<double>(Added) / Rate); }

    FlashFigures Figures() const;

    // The 10-degree field in pixels of the frame.
    int FieldWidth() const { return FieldW; }
    int FieldHeight() const { return FieldH; }
    // Frames in the window that ends at the last frame (the last second).
    int WindowFrames() const { return Held; }

    static constexpr int Limit = 3;  // flashes a second the criterion allows
    // The most frames one second may hold: four times the fastest screens'.
    static constexpr int MostWindowFrames = 1000;

private:
    // Whether the pixels whose count (in counts) is at least threshold cover
    // a quarter of some field.
    bool Covers(const std::vector<uint16_t>& counts, int threshold);
    // The oldest frame in the window leaves it, with its transitions.
    void Drop();

    int Width, Height, FieldW, FieldH;
    double Rate;
    uint64_t Added = 0;
    std::vector<FlashRules::Tracker> States;
    // The window's frames, a ring of Capacity frames: each one's instant, and
    // its pixels' transitions (when it has any).
    std::vector<double> Times;
    std::vector<uint8_t> Events;
    std::vector<uint8_t> HasEvents;
    int Capacity = 0, Oldest = 0, Held = 0;
    // Transitions in the window now, by each rule.
    std::vector<uint16_t> GeneralInWindow, RedInWindow, SaturatedRedInWindow;
    std::vector<uint16_t> MostFlashes;  // each pixel's most flashes, by any rule, in any window
    std::vector<uint8_t> Mask;
    std::vector<uint32_t> Sums;
    int BestGeneral = 0, BestRed = 0, BestSaturatedRed = 0;
};

}  // namespace Flash
