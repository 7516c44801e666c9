#include "platform/emulated/gentle.h"

#include <math.h>
#include <string.h>

#include "platform/emulated/emulated.h"

namespace Emulated {

namespace {

Softener TheSoftener;
bool Gentle = false;

// An 8-bit sRGB component as linear light, and back: the limit works on
// light, as the eye and the flash measure take it, not on the coded values.
constexpr int FromLinearBits = 12;
struct Curves {
    uint16_t ToLinear[256];
    uint8_t FromLinear[1 << FromLinearBits];
    Curves() {
        for (int c = 0; c < 256; ++c) {
            const double s = c / 255.0;
            const double l = s <= 0.04045 ? s / 12.92 : pow((s + 0.055) / 1.055, 2.4);
            ToLinear[c] = static_cast<uint16_t>(lround(l * Softener::LinearMax));
        }
        for (int i = 0; i < (1 << FromLinearBits); ++i) {
            const double l = (i + 0.5) / (1 << FromLinearBits);
            const double s = l <= 0.0031308 ? l * 12.92 : 1.055 * pow(l, 1 / 2.4) - 0.055;
            FromLinear[i] = static_cast<uint8_t>(lround(s * 255));
        }
    }
};
const Curves& TheCurves() {
    static const Curves curves;
    return curves;
}

uint16_t Towards(uint16_t shown, uint16_t target) {
    constexpr int Step = Softener::StepPerFrame;
    if (target > shown) return static_cast<uint16_t>(target - shown > Step ? shown + Step : target);
    return static_cast<uint16_t>(shown - target > Step ? shown - Step : target);
}

}  // namespace

void ShowGently(bool gentle) {
    Gentle = gentle;
    Vga& vga = TheVga();
    vga.PortWriteDots = gentle ? PortWriteDotsOf1991 * GentleSlowdown : PortWriteDotsOf1991;
    // The full effect leaves the softener's memory untouched.
    if (gentle) TheSoftener.Reset();
    vga.Gentle = gentle ? &TheSoftener : nullptr;
}

bool ShownGently() { return Gentle; }

void Softener::Reset() {
    memset(Linear, 0, sizeof Linear);
    for (uint32_t& p : Shown) p = 0xFF000000u;
    memset(LineChanged, 0, sizeof LineChanged);
}

void Softener::Take(const uint32_t* frame, uint64_t completed) {
    const Curves& curves = TheCurves();
    constexpr int Shift = 16 - FromLinearBits;
    for (int line = 0; line < VisibleLines; ++line) {
        const uint32_t* in = frame + line * Vga::Width;
        uint16_t(*state)[3] = Linear + line * Vga::Width;
        uint32_t* out = Shown + line * Vga::Width;
        bool changed = false;
        // The picture is made of wide runs of one colour, and a pixel whose
        // beam colour and shown colour are its left neighbour's moves as the
        // neighbour did.
        uint32_t lastIn = 0;
        uint16_t lastFrom[3] = {0, 0, 0};
        bool have = false;
        for (int x = 0; x < Vga::Width; ++x) {
            uint16_t* s = state[x];
            if (have && in[x] == lastIn && s[0] == lastFrom[0] && s[1] == lastFrom[1] && s[2] == lastFrom[2]) {
                s[0] = state[x - 1][0];
                s[1] = state[x - 1][1];
                s[2] = state[x - 1][2];
                out[x] = out[x - 1];
                continue;
            }
            have = true;
            lastIn = in[x];
            lastFrom[0] = s[0];
            lastFrom[1] = s[1];
            lastFrom[2] = s[2];
            s[0] = Towards(s[0], curves.ToLinear[in[x] >> 16 & 255]);
            s[1] = Towards(s[1], curves.ToLinear[in[x] >> 8 & 255]);
            s[2] = Towards(s[2], curves.ToLinear[in[x] & 255]);
            const uint32_t colour = 0xFF000000u | uint32_t{curves.FromLinear[s[0] >> Shift]} << 16 |
                                    uint32_t{curves.FromLinear[s[1] >> Shift]} << 8 | curves.FromLinear[s[2] >> Shift];
            if (colour != out[x]) changed = true;
            out[x] = colour;
        }
        if (changed) LineChanged[line] = completed;
    }
}

}  // namespace Emulated
