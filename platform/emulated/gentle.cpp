// How the softener keeps the picture from flashing:
//
// - A limit on how fast a shown colour may change: each pixel's red, green
//   and blue, in linear light, move towards its colour at the end of the
//   beam's frame by at most GentleStepPerSecond of the full range a second.
//   Relative luminance then changes by at most that much a second: four
//   flashes are eight opposing changes with seven swings of at least 0.1
//   between them, which a second at 0.6 cannot hold.
// - A budget of transitions: each shown colour, as its 8-bit code, is
//   followed by the three flash rules exactly as the flash measure follows
//   it (flash_rules.h), and by the same rules drawn wider (Margin, gentle.h), and
//   a step that would make a transition by any of them beyond
//   GentleTransitionsPerWindow within GentleWindowFrames frames is cut short
//   to one that makes none, or held.
// - No resting where an encoder could read red either way: a colour whose
//   share of red lies within Margin::RedShare of the line of saturated red is
//   moved off that band, to the side the shown colour is on, before it is
//   followed. The band is crossed only on the way to a colour beyond it, and
//   entered only with room in the budget for two saturated-red transitions:
//   the line's own, and the one the budget counts where the band is left on
//   the other side.
// - A picture that never stands still: where the budget holds every colour
//   that has somewhere to go (every bar waiting at the band's edge for room
//   to cross it), the held colours move along their own rays, red, green
//   and blue scaled together, which keeps each one's share of red: brighter
//   or darker towards its goal's luminance, by the least that shows, within
//   the pace and the budget.
//
// Pixels with the same value show the same colour on every line (the beam's
// bands within one frame are not followed: a write shows from the next
// frame on, over the whole picture), so the softener keeps one state for
// each pixel value, and its own for pixels whose value changed while their
// colour and its did not agree, until they do.
#include "platform/emulated/gentle.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace Emulated {

namespace {

uint16_t Towards(uint16_t shown, uint16_t target) {
    constexpr int Step = Softener::StepPerFrame;
    if (target > shown) return static_cast<uint16_t>(target - shown > Step ? shown + Step : target);
    return static_cast<uint16_t>(shown - target > Step ? shown - Step : target);
}

uint32_t Encode(const uint16_t linear[3]) {
    const Light::Curves& curves = Light::TheCurves();
    constexpr int Shift = 16 - Light::FromLinearBits;
    return 0xFF000000u | uint32_t{curves.FromLinear[linear[0] >> Shift]} << 16 |
           uint32_t{curves.FromLinear[linear[1] >> Shift]} << 8 | curves.FromLinear[linear[2] >> Shift];
}

constexpr float LowShare = Light::RedShare - Margin::RedShare;
constexpr float HighShare = Light::RedShare + Margin::RedShare;
constexpr float AnyLevel = 1e30f;  // the red swing has no condition on its lower end

bool InBand(float share) { return share >= LowShare && share < HighShare; }

// The target moved off the band around the line of saturated red, to the
// side given (above: more saturated, by less green and blue; below: less, by
// less red), a little beyond its edge so that the 8-bit code it is shown as
// lies beyond it too. Dim colours, whose red swing stays below a transition
// on either side, are left as they are.
void OffTheBand(uint16_t linear[3], bool above) {
    const float r = linear[0], g = linear[1], b = linear[2];
    const float sum = r + g + b;
    if (sum <= 0 || !InBand(r / sum)) return;
    if (Light::RedSwingScale * (r - g - b) / Softener::LinearMax < Margin::RedSwingStep / 2) return;
    for (float beyond = 0.01f; beyond < 0.2f; beyond += 0.01f) {
        uint16_t at[3] = {linear[0], linear[1], linear[2]};
        if (above) {
            const float t = HighShare + beyond, k = r * (1 - t) / (t * (g + b));
            at[1] = static_cast<uint16_t>(g * k);
            at[2] = static_cast<uint16_t>(b * k);
        } else {
            const float t = LowShare - beyond;
            at[0] = static_cast<uint16_t>(t * (g + b) / (1 - t));
        }
        if (!InBand(Softener::Read(Encode(at) & 0xFFFFFF).Share)) {
            memcpy(linear, at, sizeof at);
            return;
        }
    }
}

// The goal of a step: a colour of the picture as light, moved off the band
// to the side the shown colour is on.
void Goal(uint32_t target, const Softener::Reading& shown, uint16_t goal[3]) {
    const Light::Curves& curves = Light::TheCurves();
    goal[0] = curves.ToLinear[target >> 16 & 255];
    goal[1] = curves.ToLinear[target >> 8 & 255];
    goal[2] = curves.ToLinear[target & 255];
    OffTheBand(goal, shown.Share >= Light::RedShare);
}

// The light from moved along its own ray, its components scaled together so
// that the largest moves by delta, into at, its share of red kept on the
// side of the line of saturated red that shown is on, and off the band
// around it unless shown is in it: where the 8-bit code would fall in the
// band, its green and blue (above) or its red (below) are cut by as little
// as puts it beyond. 1 when done; 0 where that cannot be done within a
// frame's pace; -1 where the light would leave its range.
int AlongRay(const uint16_t from[3], int delta, float shown, uint16_t at[3]) {
    int largest = 0;
    for (int c = 1; c < 3; ++c)
        if (from[c] > from[largest]) largest = c;
    const int moved = from[largest] + delta;
    if (from[largest] == 0 || moved < 0 || moved > Softener::LinearMax) return -1;
    const float k = static_cast<float>(moved) / from[largest];
    const float r = from[0] * k, g = from[1] * k, b = from[2] * k;
    const bool above = shown >= Light::RedShare, inBand = InBand(shown);
    for (float beyond = 0; beyond < 0.011f; beyond += 0.002f) {
        float light[3] = {r, g, b};
        if (above && !inBand) {
            const float t = HighShare + beyond, cut = r * (1 - t) / (t * (g + b));
            if (cut < 1) light[1] *= cut, light[2] *= cut;
        } else if (!inBand) {
            const float t = LowShare - beyond, most = t * (g + b) / (1 - t);
            if (most < r) light[0] = most;
        }
        for (int c = 0; c < 3; ++c) {
            at[c] = static_cast<uint16_t>(lroundf(light[c]));
            if (abs(at[c] - from[c]) > Softener::StepPerFrame) return 0;
        }
        const float share = Softener::Read(Encode(at) & 0xFFFFFF).Share;
        if ((share >= Light::RedShare) == above && (inBand || !InBand(share))) return 1;
        if (inBand) return 0;
    }
    return 0;
}

}  // namespace

Softener::Reading Softener::Read(uint32_t rgb) {
    Reading m;
    m.Exact = FlashRules::Measure(rgb);
    const float r = Light::Linear(rgb >> 16 & 255), g = Light::Linear(rgb >> 8 & 255), b = Light::Linear(rgb & 255);
    const float sum = r + g + b;
    m.Share = sum > 0 ? r / sum : 0;
    m.Swing = Light::RedSwingScale * (r - g - b);
    m.RedLow = sum > 0 && m.Share >= LowShare;
    return m;
}

void Softener::Budget::Start(const Reading& r) {
    memset(this, 0, sizeof *this);
    Rules.Start(r.Exact);
    Low = High = r.Exact.Luminance;
    RedSide = r.Share >= Light::RedShare;
    SideSwingLow = SideSwingHigh = RedSide ? r.Swing : 0;
    AnchorU = r.Exact.U;
    AnchorV = r.Exact.V;
    AnchorRed = r.RedLow;
}

Softener::Budget::Events Softener::Budget::Take(const Reading& r) {
    using FlashRules::Turns;
    Events events{Rules.Take(r.Exact), 0};
    if (Turns(Low, High, Direction, r.Exact.Luminance, Margin::LuminanceStep, Margin::DarkerBelow))
        events.Margins |= FlashRules::General;
    // The red swing of the side of the band it was last beyond; in the band
    // the line's own transitions count too, as an encoding may read the
    // colours there either way: a crossing counts twice.
    if (r.Share >= HighShare) RedSide = 1;
    if (r.Share < LowShare) RedSide = 0;
    if (Turns(SideSwingLow, SideSwingHigh, SideSwingDirection, RedSide ? r.Swing : 0, Margin::RedSwingStep, AnyLevel))
        events.Margins |= FlashRules::SaturatedRed;
    if (InBand(r.Share)) events.Margins |= events.Exact & FlashRules::SaturatedRed;
    const float du = r.Exact.U - AnchorU, dv = r.Exact.V - AnchorV;
    if ((r.RedLow || AnchorRed) && du * du + dv * dv > Margin::ChromaticityStep * Margin::ChromaticityStep) {
        AnchorRed = r.RedLow;
        AnchorU = r.Exact.U;
        AnchorV = r.Exact.V;
        events.Margins |= FlashRules::Red;
    }
    return events;
}

void Softener::Reset() {
    Budget black;
    black.Start(Read(0));
    for (int v = 0; v < MostStates; ++v) {
        State& s = States[v];
        memset(&s, 0, sizeof s);
        s.Value = static_cast<uint16_t>(v < Values ? v : 0);
        s.Colour = 0xFF000000u;
        s.Kept = black;
    }
    Frees = 0;
    for (int v = MostStates - 1; v >= Values; --v) Free[Frees++] = v;
    InUse = Values;
    // Video memory as a mode set leaves it: every pixel 0.
    memset(Memory, 0, sizeof Memory);
    memset(Of, 0, sizeof Of);
    States[0].Pixels = Vga::Width * Vga::Height;
    for (RowRuns& runs : Runs) {
        runs.Count = 1;
        runs.End[0] = Vga::Width;
        runs.State[0] = 0;
    }
    Text = true;
    for (uint32_t& p : Shown) p = 0xFF000000u;
    memset(LineChanged, 0, sizeof LineChanged);
}

bool Softener::Same(const State& a, const State& b) const {
    return a.Colour == b.Colour && memcmp(a.Linear, b.Linear, sizeof a.Linear) == 0 &&
           memcmp(&a.Kept, &b.Kept, sizeof a.Kept) == 0;
}

int Softener::Own(const State& from) {
    if (Frees == 0) return -1;
    const int id = Free[--Frees];
    if (id >= InUse) InUse = id + 1;
    States[id] = from;
    States[id].Pixels = 0;
    return id;
}

void Softener::Rows(const Vga& vga) {
    // Pixels whose value changed take their state with them: to the new
    // value's when the two agree (or no pixel shows the new value yet), else
    // to one of their own that follows the new value, until they agree.
    for (int row = 0; row < Vga::Height; ++row) {
        const uint8_t* now = vga.VideoMemory + row * Vga::Width;
        uint8_t* was = Memory + row * Vga::Width;
        if (memcmp(now, was, Vga::Width) == 0) continue;
        uint16_t* of = Of + row * Vga::Width;
        int lastFrom = -1, lastValue = -1, lastTo = -1;
        for (int x = 0; x < Vga::Width; ++x) {
            if (now[x] == was[x]) continue;
            const int from = of[x], value = now[x];
            int to = lastTo;
            if (from != lastFrom || value != lastValue) {
                State& target = States[value];
                if (target.Pixels == 0) {
                    const uint32_t pixels = target.Pixels;
                    target = States[from];
                    target.Value = static_cast<uint16_t>(value);
                    target.Pixels = pixels;
                    to = value;
                } else if (Same(States[from], target)) {
                    to = value;
                } else {
                    to = Own(States[from]);
                    // None left (a picture redrawn pixel by pixel while its
                    // colours move): the pixel takes its value's state.
                    if (to < 0) to = value;
                    States[to].Value = static_cast<uint16_t>(value);
                }
                lastFrom = from;
                lastValue = value;
                lastTo = to;
            }
            of[x] = static_cast<uint16_t>(to);
            ++States[to].Pixels;
            if (--States[from].Pixels == 0 && from >= Values) Free[Frees++] = from;
        }
        memcpy(was, now, Vga::Width);
        RowRuns& runs = Runs[row];
        runs.Count = 0;
        for (int x = 0; x < Vga::Width; ++x) {
            if (runs.Count == 0 || of[x] != runs.State[runs.Count - 1]) runs.State[runs.Count++] = of[x];
            runs.End[runs.Count - 1] = static_cast<uint16_t>(x + 1);
        }
        // Drawn anew.
        LineChanged[2 * row] = LineChanged[2 * row + 1] = UINT64_MAX;
    }
}

bool Softener::Room(const Budget& b, Budget::Events events, const Reading& shown, const Reading& next) {
    constexpr uint8_t Rules[3] = {FlashRules::General, FlashRules::Red, FlashRules::SaturatedRed};
    // A colour that comes into the band crosses the line of saturated red in
    // it, or goes back, and leaves it: it comes in only with room for both.
    const bool entering = InBand(next.Share) && !InBand(shown.Share);
    for (int rule = 0; rule < 3; ++rule) {
        if ((events.Exact & Rules[rule]) != 0 && b.Transitions[0][rule][GentleTransitionsPerWindow - 1] != 0)
            return false;
        const int needed = rule == 2 && entering ? 2 : (events.Margins & Rules[rule]) != 0 ? 1 : 0;
        if (needed > 0 && b.Transitions[1][rule][GentleTransitionsPerWindow - needed] != 0) return false;
    }
    return true;
}

bool Softener::Fits(const State& s, const Reading& shown, const uint16_t at[3], Next& next, bool& shows) {
    next.Colour = Encode(at);
    shows = next.Colour != s.Colour;
    if (!shows) return false;
    next.Kept = s.Kept;
    const Reading reading = Read(next.Colour & 0xFFFFFF);
    next.Events = next.Kept.Take(reading);
    if (!Room(s.Kept, next.Events, shown, reading)) return false;
    memcpy(next.Linear, at, sizeof next.Linear);
    return true;
}

void Softener::Show(State& s, const Next& next, uint64_t completed) {
    memcpy(s.Linear, next.Linear, sizeof s.Linear);
    s.Colour = next.Colour;
    s.Kept = next.Kept;
    constexpr uint8_t Rules[3] = {FlashRules::General, FlashRules::Red, FlashRules::SaturatedRed};
    for (int list = 0; list < 2; ++list)
        for (int rule = 0; rule < 3; ++rule) {
            if (((list == 0 ? next.Events.Exact : next.Events.Margins) & Rules[rule]) == 0) continue;
            uint64_t* t = s.Kept.Transitions[list][rule];
            memmove(t + 1, t, sizeof s.Kept.Transitions[list][rule] - sizeof t[0]);
            t[0] = completed + 1;
        }
    Moved = true;
}

bool Softener::Step(State& s, uint32_t target, uint64_t completed) {
    const Reading shown = Read(s.Colour & 0xFFFFFF);
    uint16_t goal[3];
    Goal(target, shown, goal);
    // Transitions older than the window no longer count.
    for (auto& list : s.Kept.Transitions)
        for (uint64_t(&rule)[GentleTransitionsPerWindow] : list)
            for (uint64_t& t : rule)
                if (t != 0 && completed - (t - 1) >= static_cast<uint64_t>(GentleWindowFrames)) t = 0;
    uint16_t to[3];
    for (int c = 0; c < 3; ++c) to[c] = Towards(s.Linear[c], goal[c]);
    if (Encode(to) == s.Colour) {  // the same colour shown: no transition
        memcpy(s.Linear, to, sizeof to);
        return false;
    }
    Next next;
    bool shows;
    if (Fits(s, shown, to, next, shows)) {
        Show(s, next, completed);
        return false;
    }
    // A part of the step, in sixteenths, that the budget has room for: of
    // the whole step, else of the step of one component or two (so that a
    // colour held in one way may still drift in another); none at all holds
    // the pixel. Held, the colour creeps: of the parts that fit, the least
    // that shows, so that it goes on moving frame after frame while it waits
    // for room.
    const uint16_t from[3] = {s.Linear[0], s.Linear[1], s.Linear[2]};
    constexpr int Moves[] = {7, 1, 2, 4, 3, 5, 6};  // bit c: component c moves
    for (const int moving : Moves)
        for (int part = 1; part < 16; ++part) {
            uint16_t at[3];
            for (int c = 0; c < 3; ++c)
                at[c] = moving & 1 << c ? static_cast<uint16_t>(from[c] + (to[c] - from[c]) * part / 16) : from[c];
            if (Fits(s, shown, at, next, shows)) {
                Show(s, next, completed);
                return false;
            }
            if (shows) break;
        }
    return true;
}

// Of the ways a held colour could still move, this keeps it nearest the
// program's: its share of red, and so its side of the band and of the line,
// stays; its hue stays; and its luminance, which the eye follows most
// closely, goes the way the program's colour is going. (Where that way has
// no room, by the budget or the light's range, it goes the other way.)
void Softener::Drift(State& s, uint32_t target, uint64_t completed) {
    const Reading shown = Read(s.Colour & 0xFFFFFF);
    uint16_t goal[3];
    Goal(target, shown, goal);
    const uint16_t from[3] = {s.Linear[0], s.Linear[1], s.Linear[2]};
    const auto luminance = [](const uint16_t light[3]) {
        return 0.2126f * light[0] + 0.7152f * light[1] + 0.0722f * light[2];
    };
    const int towards = luminance(goal) >= luminance(from) ? 1 : -1;
    const int ways[2] = {towards, -towards};
    for (const int way : ways)
        for (int part = 1; part <= 16; ++part) {
            uint16_t at[3];
            const int along = AlongRay(from, way * StepPerFrame * part / 16, shown.Share, at);
            if (along < 0) break;
            if (along == 0) continue;
            Next next;
            bool shows;
            if (Fits(s, shown, at, next, shows)) {
                Show(s, next, completed);
                return;
            }
            if (shows) break;
        }
}

void Softener::Draw(uint64_t completed) {
    for (int row = 0; row < Vga::Height; ++row) {
        const RowRuns& runs = Runs[row];
        uint32_t* line = Shown + 2 * row * Vga::Width;
        bool changed = LineChanged[2 * row] == UINT64_MAX;
        for (int i = 0, x = 0; i < runs.Count && !changed; x = runs.End[i++])
            changed = line[x] != States[runs.State[i]].Colour;
        if (!changed) continue;
        for (int i = 0, x = 0; i < runs.Count; ++i) {
            const uint32_t colour = States[runs.State[i]].Colour;
            for (const int end = runs.End[i]; x < end; ++x) line[x] = colour;
        }
        memcpy(line + Vga::Width, line, Vga::Width * sizeof *line);
        LineChanged[2 * row] = LineChanged[2 * row + 1] = completed;
    }
}

void Softener::Take(const Vga& vga, uint64_t completed) {
    Text = vga.Mode != 0x13;
    Rows(vga);
    Moved = false;
    Helds = 0;
    // A state's colour in the picture (black in a text mode).
    const auto target = [&](const State& s) {
        return Text ? 0xFF000000u : vga.ShownColour(static_cast<uint8_t>(s.Value));
    };
    for (int id = 0; id < InUse; ++id) {
        State& s = States[id];
        if (s.Pixels == 0) continue;
        if (Step(s, target(s), completed)) Held[Helds++] = static_cast<uint16_t>(id);
    }
    // Where the budget holds every colour that has somewhere to go, the
    // picture would stand still: the held ones move along their rays.
    if (!Moved)
        for (int k = 0; k < Helds; ++k) Drift(States[Held[k]], target(States[Held[k]]), completed);
    // A state of its own that has come to agree with its value's gives its
    // pixels back.
    for (int id = Values; id < InUse; ++id) {
        State& own = States[id];
        if (own.Pixels == 0 || !Same(own, States[own.Value])) continue;
        for (int row = 0; row < Vga::Height; ++row) {
            uint16_t* of = Of + row * Vga::Width;
            bool moved = false;
            for (int x = 0; x < Vga::Width; ++x)
                if (of[x] == id) of[x] = own.Value, moved = true;
            if (!moved) continue;
            RowRuns& runs = Runs[row];
            runs.Count = 0;
            for (int x = 0; x < Vga::Width; ++x) {
                if (runs.Count == 0 || of[x] != runs.State[runs.Count - 1]) runs.State[runs.Count++] = of[x];
                runs.End[runs.Count - 1] = static_cast<uint16_t>(x + 1);
            }
        }
        States[own.Value].Pixels += own.Pixels;
        own.Pixels = 0;
        Free[Frees++] = id;
    }
    Draw(completed);
}

}  // namespace Emulated
