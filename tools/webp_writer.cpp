/*
 * Encodes pictures from memory into an endlessly looping lossless WebP and saves it. Add feeds
 * frames to the encoder made by the constructor, with times that must not go backwards; Write then
 * ends the stream, assembles it and stores the bytes, so it comes last.
 */
#include "tools/webp_writer.h"

#include <stdio.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstring>

namespace Tools {

AnimatedWebp::AnimatedWebp(int width, int height) : Width(width), Height(height) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = 0;  // for ever
    // A null result is kept, since a constructor returns no status; Add and Write report it.
    Encoder = WebPAnimEncoderNew(width, height, &options);
}

AnimatedWebp::~AnimatedWebp() {
    if (Encoder != nullptr) WebPAnimEncoderDelete(Encoder);
}

bool AnimatedWebp::Add(const uint32_t* pixels, int ms, std::string& error) {
    if (Encoder == nullptr) {
        error = "the WebP encoder could not start";
        return false;
    }
    WebPConfig config;
    WebPConfigInit(&config);
    // Lossless: the frames are flat bands of colour, which it packs far
    // smaller than the lossy coder does, and exactly.
    config.lossless = 1;
    // With lossless coding this sets the packing effort, not the picture's fidelity.
    config.quality = 75;
    config.method = 4;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = Width;
    picture.height = Height;
    picture.use_argb = 1;
    // On a little-endian machine 0xFFRRGGBB lies in memory as B, G, R, A.
    if (!WebPPictureImportBGRA(&picture, reinterpret_cast<const uint8_t*>(pixels), Width * 4)) {
        error = "out of memory";
        return false;
    }
    const bool added = WebPAnimEncoderAdd(Encoder, &picture, ms, &config) != 0;
    WebPPictureFree(&picture);
    if (!added) error = WebPAnimEncoderGetError(Encoder);
    return added;
}

bool AnimatedWebp::Write(const std::string& path, int endMs, std::string& error) {
    WebPData data;
    WebPDataInit(&data);
    // The null frame closes the stream and times the last picture: added at 400 with endMs 500, it
    // lasts 100 ms.
    if (Encoder == nullptr || !WebPAnimEncoderAdd(Encoder, nullptr, endMs, nullptr) ||
        !WebPAnimEncoderAssemble(Encoder, &data)) {
        error = Encoder == nullptr ? "the WebP encoder could not start" : WebPAnimEncoderGetError(Encoder);
        return false;
    }
    // Renaming a finished neighbour keeps any earlier file at path intact until then.
    const std::string partial = path + ".partial";
    FILE* file = fopen(partial.c_str(), "wb");
    bool written = file != nullptr && fwrite(data.bytes, 1, data.size, file) == data.size;
    // Buffered bytes may reach the disk only here, so a full disk can first show now.
    if (file != nullptr && fclose(file) != 0) written = false;
    if (!written || rename(partial.c_str(), path.c_str()) != 0) {
        error = strerror(errno);
        remove(partial.c_str());
        written = false;
    }
    WebPDataClear(&data);
    return written;
}

}  // namespace Tools
