#include "program/scene/title.h"

#include <stdint.h>

#include "program/library/graph.h"

namespace {
constexpr String TitleLine = Str("M O R V E N T I L");
constexpr String DateLine = Str("March 20, 1991");
constexpr String CreditLine = Str("By Velmorrow");
}  // namespace

void DrawTitle() {
    SetColor(0);
    const int16_t HalfX = GetMaxX() / 2;
    const int16_t QuarterY = GetMaxY() / 4;

    // Centres one line on column HalfX, at Row quarters of the height.
    auto CenterLine = [&HalfX, &QuarterY](uint8_t Row, const String& Text) {
        String Copy = Text;
        const int16_t X = static_cast<int16_t>(HalfX - TextWidth(Copy) / 2u);
        const int16_t Y = static_cast<int16_t>(Row * QuarterY);
        OutTextXY(X, Y, Copy);
    };

    CenterLine(1, TitleLine);
    CenterLine(2, DateLine);
    CenterLine(3, CreditLine);
}
