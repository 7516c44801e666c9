// Pictures as PNG files, written through libpng.
#pragma once
#include <stdint.h>

#include <string>

namespace Tools {

// Writes width x height pixels, 0xFFRRGGBB each, row after row, as an 8-bit
// RGB PNG at path (created or replaced). On failure returns false with the
// reason in error, and leaves no partial file behind.
bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels,
              std::string& error);

}  // namespace Tools
