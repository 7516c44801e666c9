// One pixel's transitions by the three flash rules, frame by frame: what the
// flash measure counts (flash/flash_meter.h says how they make flashes)
// and what the gentle view keeps rare, from one definition.
//
// - General: relative luminance followed through peaks and valleys with a
//   hysteresis of 0.1, where the darker end is below 0.80 (WCAG 2.2).
// - Red by WCAG 2.2: a change of CIE 1976 (u', v') chromaticity of more than
//   0.2 from the state at the last such transition, to or from saturated red.
// - Saturated red by ITU-R BT.1702: the red swing followed through peaks and
//   valleys with a hysteresis of 20.
#pragma once
#include <stdint.h>

#include "platform/emulated/light.h"

namespace FlashRules {

enum : uint8_t { General = 1, Red = 2, SaturatedRed = 4 };

// What the rules need of one colour.
struct Colour {
    float Luminance;
    float U, V;   // CIE 1976 UCS chromaticity
    bool Red;     // saturated red
    float Swing;  // the red swing
};

inline Colour Measure(uint32_t rgb) {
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

constexpr float LuminanceStep = 0.1f;  // 10 % of the maximum relative luminance
constexpr float DarkerBelow = 0.8f;
constexpr float ChromaticityStep = 0.2f;

// Follows a quantity's peaks and valleys: true when value completes a rise
// from the valley, or a fall from the peak, by step, where the lower end is
// below lowerBelow.
inline bool Turns(float& low, float& high, int8_t& direction, float value, float step, float lowerBelow) {
    if (direction >= 0 && high < value) high = value;
    if (direction <= 0 && low > value) low = value;
    if (direction >= 0 && high - value >= step && value < lowerBelow) {
        direction = -1;
        low = value;
        return true;
    }
    if (direction <= 0 && value - low >= step && low < lowerBelow) {
        direction = 1;
        high = value;
        return true;
    }
    return false;
}

// One pixel's state under the three rules. Its members are laid out without
// padding, so that two states compare byte by byte.
struct Tracker {
    float Low, High;            // the luminance's valley and peak being followed
    float SwingLow, SwingHigh;  // the red swing's
    float AnchorU, AnchorV;     // the chromaticity at the last red transition
    int8_t Direction;           // +1 after a rise, -1 after a fall, 0 before the first
    int8_t SwingDirection;
    uint8_t AnchorRed;  // the state at the last red transition was saturated red
    uint8_t Unused;

    // Starts at colour c, with no transition.
    void Start(const Colour& c) {
        Low = High = c.Luminance;
        SwingLow = SwingHigh = c.Swing;
        AnchorU = c.U;
        AnchorV = c.V;
        Direction = SwingDirection = 0;
        AnchorRed = c.Red;
        Unused = 0;
    }

    // The next frame's colour: the rules it makes a transition of (General,
    // Red, SaturatedRed). The same colour as the frame before makes none.
    uint8_t Take(const Colour& c) {
        uint8_t events = 0;
        constexpr float AnyLevel = 1e30f;  // the red swing has no condition on its lower end
        if (Turns(Low, High, Direction, c.Luminance, LuminanceStep, DarkerBelow)) events |= General;
        if (Turns(SwingLow, SwingHigh, SwingDirection, c.Swing, Light::RedSwingStep, AnyLevel)) events |= SaturatedRed;
        const float du = c.U - AnchorU, dv = c.V - AnchorV;
        if ((c.Red || AnchorRed) && du * du + dv * dv > ChromaticityStep * ChromaticityStep) {
            AnchorRed = c.Red;
            AnchorU = c.U;
            AnchorV = c.V;
            events |= Red;
        }
        return events;
    }
};
static_assert(sizeof(Tracker) == 28, "no padding");

}  // namespace FlashRules
