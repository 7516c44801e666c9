#include "flash/flash_meter.h"

#include <algorithm>
#include <cmath>

namespace Flash {

FlashMeter::FlashMeter(int width, int height, double framesPerSecond)
    : Width(width),
      Height(height),
      FieldW(std::max(1, static_cast<int>(std::lround(width * 341.0 / 1024)))),
      FieldH(std::max(1, static_cast<int>(std::lround(height * 256.0 / 768)))),
      // The frame instants that fit in one second (a half-open second).
      Window(std::max(1, static_cast<int>(std::ceil(framesPerSecond - 1e-9)))),
      States(static_cast<size_t>(width) * height),
      Events(static_cast<size_t>(Window) * width * height, 0),
      GeneralInWindow(static_cast<size_t>(width) * height, 0),
      RedInWindow(static_cast<size_t>(width) * height, 0),
      SaturatedRedInWindow(static_cast<size_t>(width) * height, 0),
      MostFlashes(static_cast<size_t>(width) * height, 0),
      Mask(static_cast<size_t>(width) * height),
      Sums(static_cast<size_t>(width + 1) * (height + 1), 0) {}

void FlashMeter::Add(const uint32_t* frame) {
    const size_t pixels = States.size();
    uint8_t* events = &Events[(Added % static_cast<uint64_t>(Window)) * pixels];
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
        // The frame leaving the window takes its transitions with it.
        if (Added >= static_cast<uint64_t>(Window)) {
            GeneralInWindow[p] -= events[p] & FlashRules::General ? 1 : 0;
            RedInWindow[p] -= events[p] & FlashRules::Red ? 1 : 0;
            SaturatedRedInWindow[p] -= events[p] & FlashRules::SaturatedRed ? 1 : 0;
        }
        uint8_t event = 0;
        if (Added == 0) States[p].Start(colour);
        else event = States[p].Take(colour);
        events[p] = event;
        GeneralInWindow[p] += event & FlashRules::General ? 1 : 0;
        RedInWindow[p] += event & FlashRules::Red ? 1 : 0;
        SaturatedRedInWindow[p] += event & FlashRules::SaturatedRed ? 1 : 0;
        const uint8_t flashes = static_cast<uint8_t>(
            std::max({GeneralInWindow[p], RedInWindow[p], SaturatedRedInWindow[p]}) / 2);
        MostFlashes[p] = std::max(MostFlashes[p], flashes);
    }
    ++Added;
    // This window's worst, if it beats the worst so far.
    while (Covers(GeneralInWindow, BestGeneral + 1)) ++BestGeneral;
    while (Covers(RedInWindow, BestRed + 1)) ++BestRed;
    while (Covers(SaturatedRedInWindow, BestSaturatedRed + 1)) ++BestSaturatedRed;
}

bool FlashMeter::Covers(const std::vector<uint8_t>& counts, int threshold) {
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
        std::count_if(MostFlashes.begin(), MostFlashes.end(), [](uint8_t f) { return f > Limit; }));
    figures.FlashingShare = MostFlashes.empty() ? 0 : static_cast<double>(flashing) / MostFlashes.size();
    return figures;
}

}  // namespace Flash
