#include "measure/flash_meter.h"

#include "platform/emulated/light.h"

#include <algorithm>
#include <cmath>

namespace Tools {

namespace {

// What the measure needs of one colour.
struct Colour {
    float Luminance;
    float U, V;   // CIE 1976 UCS chromaticity
    bool Red;     // saturated red
    float Swing;  // the red swing
};

Colour Measure(uint32_t rgb) {
    const float r = Light::Linear(rgb >> 16 & 255), g = Light::Linear(rgb >> 8 & 255), b = Light::Linear(rgb & 255);
    Colour c;
    c.Luminance = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    // sRGB (D65) to CIE XYZ.
    const float x = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    const float y = c.Luminance;
    const float z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    const float d = x + 15 * y + 3 * z;
    if (d > 0) {
        c.U = 4 * x / d;
        c.V = 9 * y / d;
    } else {  // black: no hue, the white point's chromaticity
        c.U = 0.1978f;
        c.V = 0.4683f;
    }
    c.Red = Light::SaturatedRed(r, g, b);
    c.Swing = Light::RedSwing(r, g, b);
    return c;
}

// Follows a quantity's peaks and valleys: true when value completes a rise
// from the valley, or a fall from the peak, by step, where the darker end
// (the lower) is below darkerBelow.
bool Turns(float& low, float& high, int8_t& direction, float value, float step, float darkerBelow) {
    if (direction >= 0) high = std::max(high, value);
    if (direction <= 0) low = std::min(low, value);
    if (direction >= 0 && high - value >= step && value < darkerBelow) {
        direction = -1;
        low = value;
        return true;
    }
    if (direction <= 0 && value - low >= step && low < darkerBelow) {
        direction = 1;
        high = value;
        return true;
    }
    return false;
}

constexpr float LuminanceStep = 0.1f;  // 10 % of the maximum relative luminance
constexpr float DarkerBelow = 0.8f;
constexpr float ChromaticityStep = 0.2f;
constexpr float AnySwing = 1e30f;  // the saturated-red rule has no condition on the darker end

}  // namespace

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
    Colour colour{};
    bool measured = false;
    for (size_t p = 0; p < pixels; ++p) {
        // Frames come in runs of one colour: measure each run once.
        const uint32_t rgb = frame[p] & 0xFFFFFF;
        if (!measured || rgb != lastRgb) {
            colour = Measure(rgb);
            lastRgb = rgb;
            measured = true;
        }
        PixelState& s = States[p];
        // The frame leaving the window takes its transitions with it.
        if (Added >= static_cast<uint64_t>(Window)) {
            GeneralInWindow[p] -= events[p] & GeneralEvent ? 1 : 0;
            RedInWindow[p] -= events[p] & RedEvent ? 1 : 0;
            SaturatedRedInWindow[p] -= events[p] & SaturatedRedEvent ? 1 : 0;
        }
        uint8_t event = 0;
        const float l = colour.Luminance;
        if (Added == 0) {
            s.Low = s.High = l;
            s.Direction = 0;
            s.AnchorRed = colour.Red;
            s.AnchorU = colour.U;
            s.AnchorV = colour.V;
            s.SwingLow = s.SwingHigh = colour.Swing;
            s.SwingDirection = 0;
        } else {
            if (Turns(s.Low, s.High, s.Direction, l, LuminanceStep, DarkerBelow)) event |= GeneralEvent;
            if (Turns(s.SwingLow, s.SwingHigh, s.SwingDirection, colour.Swing, Light::RedSwingStep, AnySwing))
                event |= SaturatedRedEvent;
            const float du = colour.U - s.AnchorU, dv = colour.V - s.AnchorV;
            if ((colour.Red || s.AnchorRed) && du * du + dv * dv > ChromaticityStep * ChromaticityStep) {
                s.AnchorRed = colour.Red;
                s.AnchorU = colour.U;
                s.AnchorV = colour.V;
                event |= RedEvent;
            }
        }
        events[p] = event;
        GeneralInWindow[p] += event & GeneralEvent ? 1 : 0;
        RedInWindow[p] += event & RedEvent ? 1 : 0;
        SaturatedRedInWindow[p] += event & SaturatedRedEvent ? 1 : 0;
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

}  // namespace Tools
