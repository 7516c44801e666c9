#include "capture/video_check.h"

namespace Capture {

std::string WorstRule(const VideoFlashes& flashes, int& most) {
    most = flashes.General;
    std::string rule = "WCAG 2.2 (general flashes)";
    if (flashes.Red > most) {
        most = flashes.Red;
        rule = "WCAG 2.2 (red flashes)";
    }
    if (flashes.SaturatedRed > most) {
        most = flashes.SaturatedRed;
        rule = "ITU-R BT.1702 (saturated red)";
    }
    return rule;
}

}  // namespace Capture
