#include "program/palette/sweeps.h"

#include "program/library/graph.h"
#include "program/scene/bars.h"

int16_t Red, Green, Blue;

void SweepPalette(bool Ascending, bool Increase, uint8_t Channel) {
    auto StepComponent = [&Increase, &Channel]() {
        int16_t* Component;
        switch (Channel) {
            case 1: Component = &Red; break;
            case 2: Component = &Green; break;
            case 3: Component = &Blue; break;
            default: return;
        }
        if (Increase) {
            *Component = *Component + 1;
            if (*Component > 2000) *Component = 0;
        } else {
            *Component = *Component - 1;
            if (*Component < 0) *Component = 2000;
        }
        SetRGBPalette(ColorIndex, Red, Green, Blue);
    };

    if (Ascending) {
        const int16_t Last = 75 + BarSteps;
        for (ColorIndex = 75; ColorIndex <= Last; ++ColorIndex) StepComponent();
        ColorIndex = Last;
    } else {
        // The downward sweep starts at the fixed entry 95.
        const int16_t Last = 95 - BarSteps;
        for (ColorIndex = 95; ColorIndex >= Last; --ColorIndex) StepComponent();
        ColorIndex = Last;
    }
}
