// Pictures as PNG files, encoded through libpng.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace Capture {

// Encodes width x height pixels, 0xFFRRGGBB each, row after row, as an 8-bit
// RGB PNG into png (replacing what it held). On failure returns false with
// the reason in error.
bool EncodePng(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& png, std::string& error);

}  // namespace Capture
