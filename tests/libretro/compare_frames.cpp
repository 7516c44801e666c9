// morventil-retro-compare: the frames a libretro core handed the test
// frontend (morventil-retro-frontend --frames) against the capture tool's
// (morventil-capture --frames DIR), pixel for pixel. The core hands the
// beam's frames as they are, 320 pixels by 400 lines; the capture tool
// writes them at 640x480, scaled as its own frames are: so the core's are
// scaled here the same way first.
//
//   morventil-retro-compare FRAMES_FILE CAPTURE_DIR COUNT [--gentle]
//
// Compares the core's first COUNT frames of the picture (the frames of
// 320x400; the start screen's come before them) with DIR/frame-00001.png
// and on; --gentle scales them as the gentle view's frames are. Exit status 0 when all are equal; 1 with a line naming
// the first frame and pixel that differ, or what is missing.
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/emulated/scaler.h"

namespace {

constexpr int Width = 640, Height = 480;

[[noreturn]] void Fail(const std::string& line) {
    fprintf(stderr, "morventil-retro-compare: %s\n", line.c_str());
    exit(1);
}

std::vector<uint8_t> ReadPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) Fail("cannot read " + path);
    if (image.width != Width || image.height != Height) Fail(path + " is not 640x480");
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) Fail("cannot decode " + path);
    return rgb;
}

}  // namespace

int main(int argc, char** argv) {
    const bool gentle = argc == 5 && std::string(argv[4]) == "--gentle";
    if (argc != 4 && !gentle) Fail("usage: morventil-retro-compare FRAMES_FILE CAPTURE_DIR COUNT [--gentle]");
    FILE* frames = fopen(argv[1], "rb");
    if (frames == nullptr) Fail(std::string("cannot read ") + argv[1]);
    const long count = strtol(argv[3], nullptr, 10);
    // The capture tool's scaler for its frames, as it sets it up: the gentle
    // view's with no blends.
    Emulated::Scaler scaler;
    scaler.Resize(Width, Height, gentle ? Emulated::Scaler::Seams::Nearest : Emulated::Scaler::Seams::Blended);
    std::vector<uint32_t> frame, scaled(Width * Height);
    long compared = 0;
    while (compared < count) {
        uint32_t size[2];
        if (fread(size, sizeof size, 1, frames) != 1)
            Fail("the core handed " + std::to_string(compared) + " frames of the picture, not " +
                 std::to_string(count));
        frame.resize(static_cast<size_t>(size[0]) * size[1]);
        if (fread(frame.data(), 4, frame.size(), frames) != frame.size()) Fail("the frames' file is cut short");
        if (size[0] != Emulated::Scaler::FrameWidth || size[1] != Emulated::Scaler::FrameLines) continue;
        ++compared;
        scaler.Draw(frame.data(), scaled.data(), Width);
        char name[32];
        snprintf(name, sizeof name, "/frame-%05ld.png", compared);
        const std::vector<uint8_t> captured = ReadPng(argv[2] + std::string(name));
        for (int i = 0; i < Width * Height; ++i) {
            const uint32_t p = scaled[static_cast<size_t>(i)];
            const uint8_t* c = &captured[static_cast<size_t>(i) * 3];
            if (c[0] != (p >> 16 & 0xFF) || c[1] != (p >> 8 & 0xFF) || c[2] != (p & 0xFF)) {
                char line[160];
                snprintf(line, sizeof line,
                         "frame %ld differs at (%d, %d): the core's %06X, the capture tool's %02X%02X%02X", compared,
                         i % Width, i / Width, p & 0xFFFFFF, c[0], c[1], c[2]);
                Fail(line);
            }
        }
    }
    printf("%ld frames equal\n", compared);
    return 0;
}
