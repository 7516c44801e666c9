#include "capture/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>

namespace Tools {

namespace {

WebPAnimEncoderOptions Options() {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = 0;  // for ever
    return options;
}

}  // namespace

AnimatedWebp::AnimatedWebp(int width, int height) : Width(width), Height(height) {
    const WebPAnimEncoderOptions options = Options();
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
    config.quality = 75;
    config.method = 4;
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = Width;
    picture.height = Height;
    picture.use_argb = 1;
    // The pixels as they are, 0xAARRGGBB words, not copied: the encoder only
    // reads them, into a canvas of its own.
    picture.argb = const_cast<uint32_t*>(pixels);
    picture.argb_stride = Width;
    const bool added = WebPAnimEncoderAdd(Encoder, &picture, ms, &config) != 0;
    if (!added) error = WebPAnimEncoderGetError(Encoder);
    return added;
}

bool AnimatedWebp::Assemble(int endMs, std::vector<uint8_t>& bytes, std::string& error) {
    WebPData data;
    WebPDataInit(&data);
    if (Encoder == nullptr || !WebPAnimEncoderAdd(Encoder, nullptr, endMs, nullptr) ||
        !WebPAnimEncoderAssemble(Encoder, &data)) {
        error = Encoder == nullptr ? "the WebP encoder could not start" : WebPAnimEncoderGetError(Encoder);
        return false;
    }
    bytes.assign(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return true;
}

bool ChangedOnEveryEdge(const uint32_t* previous, const uint32_t* current, int width, int height) {
    const auto column = [&](int x) {
        for (int y = 0; y < height; ++y)
            if (previous[y * width + x] != current[y * width + x]) return true;
        return false;
    };
    const auto row = [&](int y) {
        return memcmp(previous + static_cast<size_t>(y) * width, current + static_cast<size_t>(y) * width,
                      static_cast<size_t>(width) * 4) != 0;
    };
    return column(0) && column(width - 1) && row(0) && row(height - 1);
}

bool Differs(const uint32_t* current, const uint32_t* next, int width, int height) {
    return memcmp(current, next, static_cast<size_t>(width) * height * 4) != 0;
}

bool JoinPieces(const std::vector<std::vector<uint8_t>>& pieces, int width, int height,
                std::vector<uint8_t>& bytes, std::string& error) {
    if (pieces.size() == 1) {
        bytes = pieces.front();
        return true;
    }
    // The frames in order, as the one encoder would have handed them to its
    // muxer, which then assembles them the way it does.
    std::vector<WebPMuxFrameInfo> frames;
    bool good = true;
    for (size_t p = 0; good && p < pieces.size(); ++p) {
        const WebPData data = {pieces[p].data(), pieces[p].size()};
        WebPMux* piece = WebPMuxCreate(&data, 0);
        int count = 0;
        good = piece != nullptr && WebPMuxNumChunks(piece, WEBP_CHUNK_ANMF, &count) == WEBP_MUX_OK && count >= 2;
        for (int n = 1; good && n <= count; ++n) {
            WebPMuxFrameInfo frame;
            good = WebPMuxGetFrame(piece, static_cast<uint32_t>(n), &frame) == WEBP_MUX_OK;
            if (!good) break;
            if (p > 0 && n == 1) {
                frames.back().dispose_method = frame.dispose_method;
                WebPDataClear(&frame.bitstream);
            } else {
                frames.push_back(frame);
            }
        }
        WebPMuxDelete(piece);
    }
    WebPMux* mux = good ? WebPMuxNew() : nullptr;
    good = mux != nullptr;
    for (size_t i = 0; good && i < frames.size(); ++i) good = WebPMuxPushFrame(mux, &frames[i], 1) == WEBP_MUX_OK;
    const WebPAnimEncoderOptions options = Options();
    WebPData joined;
    WebPDataInit(&joined);
    good = good && WebPMuxSetCanvasSize(mux, width, height) == WEBP_MUX_OK &&
           WebPMuxSetAnimationParams(mux, &options.anim_params) == WEBP_MUX_OK &&
           WebPMuxAssemble(mux, &joined) == WEBP_MUX_OK;
    if (good) bytes.assign(joined.bytes, joined.bytes + joined.size);
    else error = "the animation's pieces could not be joined";
    WebPDataClear(&joined);
    WebPMuxDelete(mux);
    for (WebPMuxFrameInfo& frame : frames) WebPDataClear(&frame.bitstream);
    return good;
}

}  // namespace Tools
