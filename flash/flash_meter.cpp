// How the meter follows the rules:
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
//   one second (71 frames at the beam's 70.086 a second), each frame at the
//   instant it is shown from: a video whose frames come at uneven times (a
//   screen recording that keeps only the frames that change) is measured as
//   it plays.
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
#include "flash/flash_meter.h"

#include <algorithm>
#include <cmath>

namespace Flash {

namespace {

// Instants a second apart, as sums of frame times make them, to the last bit.
constexpr double OneSecond = 1 - 1e-9;

}  // namespace

FlashMeter::FlashMeter(int width, int height, double framesPerSecond)
    : Width(width),
      Height(height),
      FieldW(std::max(1, static_cast<int>(std::lround(width * 341.0 / 1024)))),
      FieldH(std::max(1, static_cast<int>(std::lround(height * 256.0 / 768)))),
      Rate(framesPerSecond),
      States(static_cast<size_t>(width) * height),
      GeneralInWindow(static_cast<size_t>(width) * height, 0),
      RedInWindow(static_cast<size_t>(width) * height, 0),
      SaturatedRedInWindow(static_cast<size_t>(width) * height, 0),
      MostFlashes(static_cast<size_t>(width) * height, 0),
      Mask(static_cast<size_t>(width) * height),
      Sums(static_cast<size_t>(width + 1) * (height + 1), 0) {}

void FlashMeter::Drop() {
    const size_t pixels = States.size();
    if (HasEvents[static_cast<size_t>(Oldest)] != 0) {
        const uint8_t* events = &Events[static_cast<size_t>(Oldest) * pixels];
        for (size_t p = 0; p < pixels; ++p) {
            GeneralInWindow[p] -= events[p] & FlashRules::General ? 1 : 0;
            RedInWindow[p] -= events[p] & FlashRules::Red ? 1 : 0;
            SaturatedRedInWindow[p] -= events[p] & FlashRules::SaturatedRed ? 1 : 0;
        }
    }
    Oldest = (Oldest + 1) % Capacity;
    --Held;
}

bool FlashMeter::Add(const uint32_t* frame, double seconds) {
    const size_t pixels = States.size();
    // The frames shown a second or more before this one leave the window.
    while (Held > 0 && seconds - Times[static_cast<size_t>(Oldest)] >= OneSecond) Drop();
    if (Held >= MostWindowFrames) return false;
    if (Held == Capacity) {
        // Room for more frames in a second than so far, the window kept in order.
        const int grown = std::min(MostWindowFrames,
                                   std::max(Capacity * 2, Rate > 0 ? static_cast<int>(std::ceil(Rate)) : 64));
        std::vector<double> times(static_cast<size_t>(grown));
        std::vector<uint8_t> events(static_cast<size_t>(grown) * pixels), has(static_cast<size_t>(grown));
        for (int k = 0; k < Held; ++k) {
            const size_t from = static_cast<size_t>((Oldest + k) % Capacity);
            times[static_cast<size_t>(k)] = Times[from];
            has[static_cast<size_t>(k)] = HasEvents[from];
            std::copy_n(&Events[from * pixels], pixels, &events[static_cast<size_t>(k) * pixels]);
        }
        Times.swap(times);
        Events.swap(events);
        HasEvents.swap(has);
        Capacity = grown;
        Oldest = 0;
    }
    const size_t slot = static_cast<size_t>((Oldest + Held) % Capacity);
    uint8_t* events = &Events[slot * pixels];
    uint8_t any = 0;
    uint32_t lastRgb = 0;
    FlashRules::Colour colour{};
    bool measured = false;
    for (size_t p = 0; p < pixels; ++p) {
        // Frames come in runs of one colour: measure each run once.
        const uint32_t rgb = frame[p] & 0xFFFFFF;
        if (!measured || rgb != lastRgb) {
            colour = FlashRules::Measure(rgb);
            lastRgb = rgb;
            measured = true;
        }
        uint8_t event = 0;
        if (Added == 0) States[p].Start(colour);
        else event = States[p].Take(colour);
        events[p] = event;
        any |= event;
        GeneralInWindow[p] += event & FlashRules::General ? 1 : 0;
        RedInWindow[p] += event & FlashRules::Red ? 1 : 0;
        SaturatedRedInWindow[p] += event & FlashRules::SaturatedRed ? 1 : 0;
        const uint16_t flashes = static_cast<uint16_t>(
            std::max({GeneralInWindow[p], RedInWindow[p], SaturatedRedInWindow[p]}) / 2);
        MostFlashes[p] = std::max(MostFlashes[p], flashes);
    }
    HasEvents[slot] = any;
    Times[slot] = seconds;
    ++Held;
    ++Added;
    // This window's worst, if it beats the worst so far.
    while (Covers(GeneralInWindow, BestGeneral + 1)) ++BestGeneral;
    while (Covers(RedInWindow, BestRed + 1)) ++BestRed;
    while (Covers(SaturatedRedInWindow, BestSaturatedRed + 1)) ++BestSaturatedRed;
    return true;
}

bool FlashMeter::Covers(const std::vector<uint16_t>& counts, int threshold) {
    const int least = 2 * threshold;  // transitions for that many flashes
    const int field = FieldW * FieldH;
    size_t total = 0;
    for (size_t p = 0; p < counts.size(); ++p) {
        Mask[p] = counts[p] >= least ? 1 : 0;
        total += Mask[p];
    }
    // At least a quarter of the field: 4 x count >= field.
    const uint64_t needed = (static_cast<uint64_t>(field) + 3) / 4;
    if (total < needed) return false;
    // Summed areas: Sums[y][x] counts the pixels above and left of (x, y).
    const int pitch = Width + 1;
    for (int y = 0; y < Height; ++y) {
        uint32_t row = 0;
        for (int x = 0; x < Width; ++x) {
            row += Mask[static_cast<size_t>(y) * Width + x];
            Sums[static_cast<size_t>(y + 1) * pitch + x + 1] = Sums[static_cast<size_t>(y) * pitch + x + 1] + row;
        }
    }
    const int w = std::min(FieldW, Width), h = std::min(FieldH, Height);
    for (int y = 0; y + h <= Height; ++y)
        for (int x = 0; x + w <= Width; ++x) {
            const auto at = [&](int xx, int yy) { return Sums[static_cast<size_t>(yy) * pitch + xx]; };
            const uint32_t inside = at(x + w, y + h) - at(x, y + h) - at(x + w, y) + at(x, y);
            if (inside >= needed) return true;
        }
    return false;
}

FlashFigures FlashMeter::Figures() const {
    FlashFigures figures;
    figures.Frames = Added;
    figures.GeneralFlashes = BestGeneral;
    figures.RedFlashes = BestRed;
    figures.SaturatedRedFlashes = BestSaturatedRed;
    const size_t flashing = static_cast<size_t>(
        std::count_if(MostFlashes.begin(), MostFlashes.end(), [](uint16_t f) { return f > Limit; }));
    figures.FlashingShare = MostFlashes.empty() ? 0 : static_cast<double>(flashing) / MostFlashes.size();
    return figures;
}

}  // namespace Flash
