#include "platform/emulated/scaler.h"

#include <string.h>

#include <algorithm>
#include <cmath>

namespace Emulated {

namespace {

uint32_t Blend(uint32_t a, uint32_t b, uint32_t w) {
    // Red and blue together, then green, each out of 256.
    const uint32_t rbA = a & 0xFF00FF, gA = a & 0x00FF00;
    const uint32_t rb = (rbA + (((b & 0xFF00FF) - rbA) * w >> 8)) & 0xFF00FF;
    const uint32_t g = (gA + (((b & 0x00FF00) - gA) * w >> 8)) & 0x00FF00;
    return 0xFF000000u | rb | g;
}

// Each pixel of a line k times over.
template <int K>
void Repeat(const uint32_t* __restrict line, uint32_t* __restrict out) {
    for (int x = 0; x < Scaler::FrameWidth; ++x)
        for (int i = 0; i < K; ++i) out[x * K + i] = line[x];
}

// A line of the frame b's share w of the way from a to b, byte by byte.
void BlendLines(const uint32_t* a, const uint32_t* b, uint32_t w, uint32_t* out) {
    const uint8_t* pa = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* pb = reinterpret_cast<const uint8_t*>(b);
    uint8_t* po = reinterpret_cast<uint8_t*>(out);
    const int share = static_cast<int>(w);
    for (int i = 0; i < Scaler::FrameWidth * 4; ++i)
        po[i] = static_cast<uint8_t>(pa[i] + ((pb[i] - pa[i]) * share >> 8));
}

}  // namespace

int Scaler::Multiple(int output, int source) {
    return std::max(1, static_cast<int>(std::lround(double(output) / source)));
}

std::vector<Scaler::Tap> Scaler::Taps(int source, int output, Seams seams) {
    const int multiple = Multiple(output, source);
    const int prescaled = source * multiple;
    std::vector<Tap> taps(static_cast<size_t>(output));
    for (int o = 0; o < output; ++o) {
        // The output pixel's centre on the prescaled axis.
        const double u = (o + 0.5) * prescaled / output - 0.5;
        const int u0 = std::clamp(static_cast<int>(std::floor(u)), 0, prescaled - 1);
        const int u1 = std::min(u0 + 1, prescaled - 1);
        const double f = std::clamp(u - u0, 0.0, 1.0);
        Tap t{u0 / multiple, u1 / multiple, 0};
        if (t.A != t.B) t.Weight = static_cast<uint32_t>(std::lround(f * 256));
        if (seams == Seams::Nearest) t.Weight = t.Weight < 128 ? 0 : 256;
        if (t.Weight == 0) t.B = t.A;
        if (t.Weight == 256) t = {t.B, t.B, 0};
        taps[static_cast<size_t>(o)] = t;
    }
    return taps;
}

void Scaler::Resize(int width, int height, Seams seams) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == Width() && height == Height() && seams == Made) return;
    Made = seams;
    Columns = Taps(FrameWidth, width, seams);
    Lines = Taps(FrameLines, height, seams);
    RepeatX = width % FrameWidth == 0 ? width / FrameWidth : 0;
    // The columns go pixel by pixel: those of x alone, then those that blend
    // x with x + 1.
    int o = 0;
    for (int x = 0; x < FrameWidth; ++x) {
        PureStart[x] = static_cast<uint16_t>(o);
        while (o < width && Columns[o].A == x && Columns[o].Weight == 0) ++o;
        BlendStart[x] = static_cast<uint16_t>(o);
        while (o < width && Columns[o].A == x) ++o;
    }
    PureStart[FrameWidth] = static_cast<uint16_t>(width);
}

void Scaler::Expand(const uint32_t* line, uint32_t* out) const {
    // A run of one colour across the line fills the columns that show its
    // pixels, and the blends between two of them, at once; only the columns
    // between two runs blend two colours. The result is the same as taking
    // each column's two pixels.
    switch (RepeatX) {
        case 0: break;
        case 1: memcpy(out, line, FrameWidth * sizeof *line); return;
        case 2: Repeat<2>(line, out); return;
        case 3: Repeat<3>(line, out); return;
        case 4: Repeat<4>(line, out); return;
        case 5: Repeat<5>(line, out); return;
        case 6: Repeat<6>(line, out); return;
        case 7: Repeat<7>(line, out); return;
        case 8: Repeat<8>(line, out); return;
        case 9: Repeat<9>(line, out); return;
        default: {
            for (int x = 0; x < FrameWidth; ++x)
                for (int i = 0; i < RepeatX; ++i) *out++ = line[x];
            return;
        }
    }
    int o = 0;
    for (int x = 0; x < FrameWidth;) {
        const uint32_t colour = line[x];
        // The run's end, looked for four pixels at a time.
        const uint64_t two = uint64_t{colour} << 32 | colour;
        int end = x + 1;
        for (; end + 4 <= FrameWidth; end += 4) {
            uint64_t first, second;
            memcpy(&first, line + end, sizeof first);
            memcpy(&second, line + end + 2, sizeof second);
            if (first != two || second != two) break;
        }
        while (end < FrameWidth && line[end] == colour) ++end;
        const int pure = BlendStart[end - 1];
        std::fill(out + o, out + pure, colour);
        o = pure;
        if (end < FrameWidth) {
            const uint32_t next = line[end];
            for (const int until = PureStart[end]; o < until; ++o)
                out[o] = Blend(colour, next, Columns[static_cast<size_t>(o)].Weight);
        }
        x = end;
    }
}

Scaler::Rows Scaler::Draw(const uint32_t* frame, uint32_t* out, int pitch, const bool* changed) {
    const size_t rowBytes = static_cast<size_t>(Width()) * sizeof(uint32_t);
    const size_t lineBytes = FrameWidth * sizeof(uint32_t);
    const uint32_t* expanded = nullptr;      // the output row holding the line last widened
    const uint32_t* expandedFrom = nullptr;  // that line in the frame
    Rows drawn{Height(), -1};
    for (int row = 0; row < Height(); ++row, out += pitch) {
        const Tap& r = Lines[static_cast<size_t>(row)];
        const uint32_t* a = frame + r.A * FrameWidth;
        const uint32_t* b = frame + r.B * FrameWidth;
        if (changed != nullptr && !changed[r.A] && (r.Weight == 0 || !changed[r.B])) {
            // Still as drawn last time, and a row of one line to repeat from.
            if (r.Weight == 0) {
                expanded = out;
                expandedFrom = a;
            }
            continue;
        }
        drawn.First = std::min(drawn.First, row);
        drawn.Last = row;
        if (r.Weight != 0 && memcmp(a, b, lineBytes) != 0) {
            // Between two different lines: blended at the frame's width, then
            // widened; widening is itself a blend, so the order does not matter.
            BlendLines(a, b, r.Weight, Mixed);
            Expand(Mixed, out);
        } else if (a != expandedFrom && (expanded == nullptr || memcmp(expandedFrom, a, lineBytes) != 0)) {
            // A line not shown yet: widened straight into its row.
            Expand(a, out);
            expanded = out;
            expandedFrom = a;
        } else {
            // The line of a row above, most often the one just before (each
            // row of the screen is two lines): copied from there.
            memcpy(out, expanded, rowBytes);
            expandedFrom = a;
        }
    }
    return drawn;
}

PictureRect FitPicture(int width, int height) {
    PictureRect r{0, 0, width, height};
    if (width * 3 > height * 4) {
        r.Width = height * 4 / 3;
    } else {
        r.Height = width * 3 / 4;
    }
    r.X = (width - r.Width) / 2;
    r.Y = (height - r.Height) / 2;
    return r;
}

}  // namespace Emulated
