// The 256-colour display driver's image, held in the program's memory so that
// InitGraph never looks for a driver file.
#pragma once
#include <stdint.h>

extern const uint8_t Vga256DriverImage[];
