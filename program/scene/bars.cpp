#include "program/scene/bars.h"

#include "program/library/graph.h"
#include "program/library/runtime.h"

int16_t BarSteps;
int16_t ColorIndex;
int16_t BarLeft, BarTop, BarRight, BarBottom;

void DrawBars() {
    BarLeft = 0;
    BarTop = 0;
    BarRight = GetMaxX();
    BarBottom = GetMaxY();

    // The first draw of the run, before the generator is seeded: always 0.
    BarSteps = 20 + static_cast<int16_t>(RandomBelow(10));

    // Every palette register but 0 (already 0) goes to 0: the screen shows
    // only entry 0, black, while the scene is drawn. SetPalette ignores the
    // calls for 16 to 255.
    for (ColorIndex = 1; ColorIndex <= 255; ++ColorIndex) SetPalette(ColorIndex, 0);

    const int16_t LastColor = 75 + BarSteps;
    for (ColorIndex = 75; ColorIndex <= LastColor; ++ColorIndex) {
        SetColor(ColorIndex);
        SetFillStyle(SolidPattern, ColorIndex);
        Bar(BarLeft, BarTop, BarRight, BarBottom);
        BarLeft = BarLeft + (GetMaxX() / 2) / BarSteps;
        BarRight = GetMaxX() - BarLeft;
        BarTop = BarTop + (GetMaxY() / 2) / BarSteps;
        BarBottom = GetMaxY() - BarTop;
    }
    // The loop leaves ColorIndex one past the last colour; the last colour
    // drawn is what the rest of the run finds there.
    ColorIndex = LastColor;
}

void RevealPalette() {
    // Each call passes the low byte of ColorIndex as a signed byte; only the
    // calls for 1 to 15 take effect, and each register gets its own number.
    for (ColorIndex = 1; ColorIndex <= 255; ++ColorIndex)
        SetPalette(ColorIndex, static_cast<int8_t>(static_cast<uint8_t>(ColorIndex)));
    ColorIndex = 255;
}
