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

std::vector<Scaler::Tap> Scaler::Taps(int source, int output) {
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
        if (t.Weight == 0) t.B = t.A;
        if (t.Weight == 256) t = {t.B, t.B, 0};
        taps[static_cast<size_t>(o)] = t;
    }
    return taps;
}

void Scaler::Resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == Width() && height == Height()) return;
    Columns = Taps(FrameWidth, width);
    Rows = Taps(FrameLines, height);
    RepeatX = width % FrameWidth == 0 ? width / FrameWidth : 0;
}

void Scaler::Expand(const uint32_t* line, uint32_t* out) const {
    switch (RepeatX) {
        case 0: break;
        case 1: memcpy(out, line, FrameWidth * sizeof *line); return;
        case 2: Repeat<2>(line, out); return;
        case 3: Repeat<3>(line, out); return;
        case 4: Repeat<4>(line, out); return;
        case 5: Repeat<5>(line, out); return;
        case 6: Repeat<6>(line, out); return;
        default: {
            const int k = RepeatX;
            for (int x = 0; x < FrameWidth; ++x)
                for (int i = 0; i < k; ++i) *out++ = line[x];
            return;
        }
    }
    for (const Tap& t : Columns)
        *out++ = t.Weight == 0 ? line[t.A] : Blend(line[t.A], line[t.B], t.Weight);
}

void Scaler::Draw(const uint32_t* frame, uint32_t* out, int pitch) {
    const size_t rowBytes = static_cast<size_t>(Width()) * sizeof(uint32_t);
    const size_t lineBytes = FrameWidth * sizeof(uint32_t);
    const uint32_t* expanded = nullptr;      // the output row holding the line last widened
    const uint32_t* expandedFrom = nullptr;  // that line in the frame
    for (const Tap& r : Rows) {
        const uint32_t* a = frame + r.A * FrameWidth;
        const uint32_t* b = frame + r.B * FrameWidth;
        if (r.Weight != 0 && memcmp(a, b, lineBytes) != 0) {
            // Between two different lines: blended at the frame's width, then
            // widened; widening is itself a blend, so the order does not matter.
            BlendLines(a, b, r.Weight, Mixed);
            Expand(Mixed, out);
        } else if (a != expandedFrom &&
                   (expanded == nullptr || memcmp(expandedFrom, a, lineBytes) != 0)) {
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
        out += pitch;
    }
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
