// How the gentle view keeps the picture from flashing. The program runs its
// own code and makes the same colour-table writes in the same order; three
// things change, all below it:
//
// - The emulated machine is slower: each port write costs GentleSlowdown
//   times the bus time of 1991, so the program makes its sweeps that many
//   times fewer a second (about 12 instead of 1,190), and the shown colours
//   can follow them: the nested bars show as a tunnel of colours that move.
//   Its draws, its writes and the keys it sees are the same; a key ends the
//   run at the next look at the keyboard, which now comes after a longer
//   sweep (84 ms).
// - What the beam drew is shown through a limit on how fast a shown colour
//   may change: each pixel's red, green and blue, in linear light, move
//   towards the beam's by at most GentleStepPerSecond of the full range a
//   second. A pixel's relative luminance then changes by at most that much
//   a second; four flashes are eight opposing changes, with seven swings of
//   at least 0.1 between them, which a second at 0.6 cannot hold.
// - A budget of transitions: each shown pixel is followed by the three flash
//   rules (flash_rules.h: general, red by WCAG 2.2, saturated red by ITU-R
//   BT.1702) exactly as the flash measure follows it, and a step that would
//   make its sixth transition, of any rule, within GentleWindowFrames frames
//   is cut short to one that makes none, or held. No shown pixel then flashes
//   more than twice in any second by any of the rules. The red rules need
//   this: a colour crossing the line of saturated red changes its red swing
//   at once, however slowly its components move.
#include "platform/emulated/gentle.h"

#include <string.h>

#include "platform/emulated/emulated.h"

namespace Emulated {

namespace {

Softener TheSoftener;
bool Gentle = false;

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
    memset(Pixels, 0, sizeof Pixels);
    const FlashRules::Colour black = FlashRules::Measure(0);
    for (Pixel& p : Pixels) p.Rules.Start(black);
    // Every pixel's state is its left neighbour's, but for the first of a line.
    memset(SameAsLeft, 1, sizeof SameAsLeft);
    for (int line = 0; line < VisibleLines; ++line) SameAsLeft[line * Vga::Width] = 0;
    for (uint32_t& p : Shown) p = 0xFF000000u;
    memset(LineChanged, 0, sizeof LineChanged);
}

namespace {

uint32_t Encode(const uint16_t linear[3]) {
    const Light::Curves& curves = Light::TheCurves();
    constexpr int Shift = 16 - Light::FromLinearBits;
    return 0xFF000000u | uint32_t{curves.FromLinear[linear[0] >> Shift]} << 16 |
           uint32_t{curves.FromLinear[linear[1] >> Shift]} << 8 | curves.FromLinear[linear[2] >> Shift];
}

}  // namespace

uint32_t Softener::Step(Pixel& p, uint32_t shown, const uint16_t target[3], uint64_t completed) {
    uint16_t to[3];
    for (int c = 0; c < 3; ++c) to[c] = Towards(p.Linear[c], target[c]);
    uint32_t colour = Encode(to);
    if (colour == shown) {  // the same colour shown: no transition
        memcpy(p.Linear, to, sizeof to);
        return shown;
    }
    FlashRules::Tracker rules = p.Rules;
    uint8_t events = rules.Take(FlashRules::Measure(colour & 0xFFFFFF));
    const uint32_t oldest = p.Transitions[GentleTransitionsPerWindow - 1];
    const bool room = oldest == 0 || completed - (oldest - 1) >= static_cast<uint64_t>(GentleWindowFrames);
    if (events != 0 && !room) {
        // The longest part of the step, in sixteenths, that makes no
        // transition; none at all holds the pixel.
        const uint16_t from[3] = {p.Linear[0], p.Linear[1], p.Linear[2]};
        int made = 0, failed = 16;
        uint16_t best[3] = {from[0], from[1], from[2]};
        uint32_t bestColour = shown;
        FlashRules::Tracker bestRules = p.Rules;
        while (failed - made > 1) {
            const int part = (made + failed) / 2;
            uint16_t at[3];
            for (int c = 0; c < 3; ++c) at[c] = static_cast<uint16_t>(from[c] + (to[c] - from[c]) * part / 16);
            const uint32_t atColour = Encode(at);
            FlashRules::Tracker atRules = p.Rules;
            if (atColour == shown || atRules.Take(FlashRules::Measure(atColour & 0xFFFFFF)) == 0) {
                made = part;
                memcpy(best, at, sizeof at);
                bestColour = atColour;
                bestRules = atRules;
            } else {
                failed = part;
            }
        }
        memcpy(to, best, sizeof best);
        colour = bestColour;
        rules = bestRules;
        events = 0;
    }
    memcpy(p.Linear, to, sizeof to);
    p.Rules = rules;
    if (events != 0) {
        memmove(p.Transitions + 1, p.Transitions, sizeof p.Transitions - sizeof p.Transitions[0]);
        p.Transitions[0] = static_cast<uint32_t>(completed + 1);
    }
    return colour;
}

void Softener::Take(const uint32_t* frame, uint64_t completed) {
    const Light::Curves& curves = Light::TheCurves();
    for (int line = 0; line < VisibleLines; ++line) {
        const uint32_t* in = frame + line * Vga::Width;
        Pixel* pixels = Pixels + line * Vga::Width;
        uint32_t* out = Shown + line * Vga::Width;
        bool changed = false;
        // The picture is made of wide runs of one colour, and a pixel whose
        // beam colour and state are its left neighbour's moves as the
        // neighbour did: its state is left as the neighbour's (SameAsLeft),
        // not copied, until its beam colour parts from the neighbour's.
        uint8_t* same = SameAsLeft + line * Vga::Width;
        Pixel before, after;  // the state of the pixel to the left, before and after the step
        for (int x = 0; x < Vga::Width; ++x) {
            Pixel& p = pixels[x];
            if (same[x]) {
                if (in[x] == in[x - 1]) {
                    out[x] = out[x - 1];
                    continue;
                }
                memcpy(&p, &before, sizeof p);  // its own from here on
            } else {
                memcpy(&before, &p, sizeof p);
            }
            const uint16_t target[3] = {curves.ToLinear[in[x] >> 16 & 255], curves.ToLinear[in[x] >> 8 & 255],
                                        curves.ToLinear[in[x] & 255]};
            const uint32_t colour = Step(p, out[x], target, completed);
            if (colour != out[x]) changed = true;
            out[x] = colour;
            same[x] = x > 0 && memcmp(&p, &after, sizeof p) == 0;
            memcpy(&after, &p, sizeof p);
        }
        if (changed) LineChanged[line] = completed;
    }
}

}  // namespace Emulated
