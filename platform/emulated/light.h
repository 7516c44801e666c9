// Colours as light: what the gentle view limits and what the flash measure
// counts, from one definition so that the two agree to the last bit.
//
// - Linear light: an 8-bit sRGB component linearised, 0 to 1.
// - Saturated red: a colour whose red is at least 0.8 of its red, green and
//   blue together, in linear light.
// - Red swing: (R - G - B) x 320 with the linear components where the colour
//   is saturated red, and 0 for every other colour. A change of it by
//   RedSwingStep or more is a transition of the saturated-red flash rule.
#pragma once
#include <math.h>
#include <stdint.h>

namespace Light {

constexpr float RedShare = 0.8f;
constexpr float RedSwingScale = 320;
constexpr float RedSwingStep = 20;

// An 8-bit sRGB component as linear light.
inline float Linear(uint8_t code) {
    struct Table {
        float Value[256];
        Table() {
            for (int c = 0; c < 256; ++c) {
                const double s = c / 255.0;
                Value[c] = static_cast<float>(s <= 0.04045 ? s / 12.92 : pow((s + 0.055) / 1.055, 2.4));
            }
        }
    };
    static const Table table;
    return table.Value[code];
}

inline bool SaturatedRed(float r, float g, float b) {
    const float sum = r + g + b;
    return sum > 0 && r >= RedShare * sum;
}

inline float RedSwing(float r, float g, float b) { return SaturatedRed(r, g, b) ? RedSwingScale * (r - g - b) : 0; }

// 8-bit sRGB components as linear light in 16 bits, and back from its top
// FromLinearBits bits: what the gentle view and its scaled pictures compute
// with.
constexpr int LinearMax = 65535;
constexpr int FromLinearBits = 12;
struct Curves {
    uint16_t ToLinear[256];
    uint8_t FromLinear[1 << FromLinearBits];
    Curves() {
        for (int c = 0; c < 256; ++c)
            ToLinear[c] = static_cast<uint16_t>(lround(Linear(static_cast<uint8_t>(c)) * LinearMax));
        for (int i = 0; i < (1 << FromLinearBits); ++i) {
            const double l = (i + 0.5) / (1 << FromLinearBits);
            const double s = l <= 0.0031308 ? l * 12.92 : 1.055 * pow(l, 1 / 2.4) - 0.055;
            FromLinear[i] = static_cast<uint8_t>(lround(s * 255));
        }
    }
};
inline const Curves& TheCurves() {
    static const Curves curves;
    return curves;
}

// The same for a colour 0x..RRGGBB.
inline bool SaturatedRed(uint32_t rgb) {
    return SaturatedRed(Linear(rgb >> 16 & 255), Linear(rgb >> 8 & 255), Linear(rgb & 255));
}
inline float RedSwing(uint32_t rgb) {
    return RedSwing(Linear(rgb >> 16 & 255), Linear(rgb >> 8 & 255), Linear(rgb & 255));
}

}  // namespace Light
