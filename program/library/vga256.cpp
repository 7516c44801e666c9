#include "program/library/vga256.h"

// The image begins with the signature "pk" and names its driver as a
// length-prefixed string. The drawing code it stands for is this graphics
// interface's own 320x200 256-colour driver.
const uint8_t Vga256DriverImage[] = {
    'p', 'k', 6, 'V', 'G', 'A', '2', '5', '6',
};
