// Scales the beam's frames (320 pixels by 400 lines) to the 4:3 picture in
// the window or page: each axis first to the nearest whole multiple with every pixel
// repeated, then smoothly (two taps) to the picture's size. A picture that is
// a whole multiple comes out as plain repeated pixels; any other size stays
// crisp, with at most a one-pixel blend at each edge between two pixels.
// The blends mix the coded 8-bit values, as a display's own scaling does;
// the caller may ask for none (the gentle view, shown.h: every pixel of the
// picture is then one of the frame's, whose pace and transitions the view
// keeps).
#pragma once
#include <stdint.h>

#include <vector>

namespace Emulated {

class Scaler {
public:
    static constexpr int FrameWidth = 320;
    static constexpr int FrameLines = 400;

    // What a pixel of the picture that falls between two of the frame's
    // shows: the two blended, or the nearest of them.
    enum class Seams : uint8_t { Blended, Nearest };

    // The picture's size in display pixels, at least 1 by 1.
    void Resize(int width, int height, Seams seams = Seams::Blended);
    int Width() const { return static_cast<int>(Columns.size()); }
    int Height() const { return static_cast<int>(Lines.size()); }

    // The rows of the picture that a Draw wrote: First to Last, none when
    // First > Last.
    struct Rows {
        int First, Last;
        bool Empty() const { return First > Last; }
    };

    // Draws frame (FrameLines lines of FrameWidth pixels, 0xFFRRGGBB) into
    // out, Width() x Height() pixels, rows pitch pixels apart. With changed
    // (one flag a line of the frame), a row made only of lines that did not
    // change is left alone: out must still hold it from the Draw before.
    Rows Draw(const uint32_t* frame, uint32_t* out, int pitch, const bool* changed = nullptr);

    // The whole multiple of source that output is first repeated to: the
    // nearest, at least 1.
    static int Multiple(int output, int source);

private:
    // One output pixel along an axis: source pixels a and b, and b's share
    // out of 256 (0 when the output pixel falls inside a).
    struct Tap {
        int A, B;
        uint32_t Weight;
    };
    static std::vector<Tap> Taps(int source, int output, Seams seams);
    void Expand(const uint32_t* line, uint32_t* out) const;

    std::vector<Tap> Columns, Lines;
    int RepeatX = 0;  // when the width is an exact multiple of 320, that multiple
    // Across, for each pixel x of a line: the picture's columns that show x
    // alone start at PureStart[x]; from BlendStart[x] to PureStart[x + 1]
    // they blend x with x + 1 (PureStart[FrameWidth] is the width).
    uint16_t PureStart[FrameWidth + 1] = {};
    uint16_t BlendStart[FrameWidth] = {};
    uint32_t Mixed[FrameWidth];  // two lines blended
    Seams Made = Seams::Blended;
};

// The largest 4:3 picture that fits width x height, centred.
struct PictureRect {
    int X, Y, Width, Height;
};
PictureRect FitPicture(int width, int height);

}  // namespace Emulated
