#include "platform/libretro/time_of_day.h"

namespace Libretro {

bool ParseTimeOfDay(const char* text, Machine::TimeOfDay& time) {
    int fields[4];
    const char separators[4] = {':', ':', '.', '\0'};
    const int most[4] = {23, 59, 59, 99};
    for (int i = 0; i < 4; ++i) {
        if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9' || text[2] != separators[i]) return false;
        fields[i] = (text[0] - '0') * 10 + (text[1] - '0');
        if (fields[i] > most[i]) return false;
        text += 3;
    }
    time = {static_cast<uint8_t>(fields[0]), static_cast<uint8_t>(fields[1]), static_cast<uint8_t>(fields[2]),
            static_cast<uint8_t>(fields[3])};
    return true;
}

}  // namespace Libretro
