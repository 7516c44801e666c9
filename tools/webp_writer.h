// An animated WebP file, written through libwebp's animation encoder: every
// picture with the time it appears, so a browser plays it at the beam's pace.
#pragma once
#include <stdint.h>

#include <string>

struct WebPAnimEncoder;

namespace Tools {

class AnimatedWebp {
public:
    // Pictures of width x height, 0xFFRRGGBB, row after row.
    AnimatedWebp(int width, int height);
    ~AnimatedWebp();
    AnimatedWebp(const AnimatedWebp&) = delete;
    AnimatedWebp& operator=(const AnimatedWebp&) = delete;

    // The next picture, shown from ms milliseconds after the start.
    bool Add(const uint32_t* pixels, int ms, std::string& error);
    // Writes the file (created or replaced); the last picture lasts until
    // endMs. On failure no partial file is left behind.
    bool Write(const std::string& path, int endMs, std::string& error);

private:
    int Width, Height;
    WebPAnimEncoder* Encoder;
};

}  // namespace Tools
