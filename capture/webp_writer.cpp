// The encoder compares each picture with the one before and packs only what
// changed, so it works through the pictures one after another. A long
// animation can still be made in pieces on several threads, with the same
// bytes as one encoder. What carries over from one picture to the next in
// the encoder is the picture itself and the rectangle that changed in it
// (which disposing of it to the background would clear). A piece that begins
// where the picture before changed on all four of its edges, so that its
// rectangle was the whole picture, is started with that picture as a run-in:
// the encoder's state is then the same as the one encoder's, and it goes on
// exactly as that would have. JoinedWebp puts the pieces together again,
// leaving the run-ins out.
#include "capture/webp_writer.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Capture {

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

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr size_t ChunkHeader = 8, RiffHeader = 12, FrameHeader = 16;
constexpr uint8_t AlphaFlag = 0x10;                                                  // of the VP8X chunk's flags
constexpr size_t HeaderBytes = RiffHeader + (ChunkHeader + 10) + (ChunkHeader + 6);  // RIFF, VP8X, ANIM

struct Chunk {
    std::string Tag;
    size_t At, Size;  // the whole chunk, header and padding included
};

// The top-level chunks of a RIFF WebP file, or false.
bool ChunksOf(const std::vector<uint8_t>& file, std::vector<Chunk>& chunks) {
    if (file.size() < RiffHeader || memcmp(file.data(), "RIFF", 4) != 0 || memcmp(file.data() + 8, "WEBP", 4) != 0)
        return false;
    for (size_t at = RiffHeader; at < file.size();) {
        if (file.size() - at < ChunkHeader) return false;
        const size_t payload = Le32(file.data() + at + 4);
        const size_t size = ChunkHeader + payload + (payload & 1);
        if (size > file.size() - at) return false;
        chunks.push_back({std::string(reinterpret_cast<const char*>(file.data() + at), 4), at, size});
        at += size;
    }
    return true;
}

// Whether an ANMF chunk's picture has an alpha channel, as the muxer sees
// it: an ALPH chunk, or a lossless bitstream whose header says so.
bool FrameHasAlpha(const uint8_t* chunk, size_t size) {
    for (size_t at = ChunkHeader + FrameHeader; at + ChunkHeader <= size;) {
        const uint8_t* sub = chunk + at;
        const size_t payload = Le32(sub + 4);
        if (memcmp(sub, "ALPH", 4) == 0) return true;
        if (memcmp(sub, "VP8L", 4) == 0 && payload >= 5 && at + ChunkHeader + 5 <= size)
            return (Le32(sub + ChunkHeader + 1) >> 28 & 1) != 0;
        at += ChunkHeader + payload + (payload & 1);
    }
    return false;
}

}  // namespace

bool JoinedWebp::Put(const uint8_t* data, size_t size, uint64_t at, std::string& error) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(Fd, data + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool JoinedWebp::Append(const uint8_t* data, size_t size, std::string& error) {
    if (!Put(data, size, End, error)) return false;
    End += size;
    return true;
}

bool JoinedWebp::Add(std::vector<uint8_t> piece, std::string& error) {
    error = "the animation's pieces could not be joined";
    if (++Pieces == 1) {
        First = std::move(piece);
        return true;
    }
    const auto frames = [&](const std::vector<uint8_t>& file, bool first, std::vector<Chunk>& anmf) {
        std::vector<Chunk> chunks;
        if (!ChunksOf(file, chunks)) return false;
        for (const Chunk& chunk : chunks) {
            if (chunk.Tag == "ANMF" && chunk.Size >= ChunkHeader + FrameHeader) anmf.push_back(chunk);
            else if (first && (chunk.Tag == "VP8X" || chunk.Tag == "ANIM"))
                Canvas.insert(Canvas.end(), file.begin() + chunk.At, file.begin() + chunk.At + chunk.Size);
            else if (chunk.Tag != "VP8X" && chunk.Tag != "ANIM") return false;
        }
        return anmf.size() >= 2;
    };
    // The frames are written as they come, but for the newest.
    const auto write = [&](const std::vector<uint8_t>& file, const std::vector<Chunk>& anmf, size_t from) {
        for (size_t n = from; n < anmf.size(); ++n) {
            if (!Held.empty()) {
                Alpha = Alpha || FrameHasAlpha(Held.data(), Held.size());
                if (!Append(Held.data(), Held.size(), error)) return false;
            }
            Held.assign(file.begin() + anmf[n].At, file.begin() + anmf[n].At + anmf[n].Size);
        }
        return true;
    };
    if (Pieces == 2) {
        std::vector<Chunk> anmf;
        if (!frames(First, true, anmf) || Canvas.size() != HeaderBytes - RiffHeader) return false;
        End = HeaderBytes;
        if (!write(First, anmf, 0)) return false;
        First = {};
    }
    std::vector<Chunk> anmf;
    if (!frames(piece, false, anmf)) return false;
    // The run-in is left out; it gives the frame before its disposal (bit 0
    // of the frame's flags, the last byte of its header).
    const size_t flags = ChunkHeader + FrameHeader - 1;
    Held[flags] = static_cast<uint8_t>((Held[flags] & ~1) | (piece[anmf[0].At + flags] & 1));
    if (!write(piece, anmf, 1)) return false;
    error.clear();
    return true;
}

bool JoinedWebp::Finish(std::string& error) {
    if (Pieces == 0) {
        error = "no frames to assemble";
        return false;
    }
    if (Pieces == 1) return Put(First.data(), First.size(), 0, error);
    Alpha = Alpha || FrameHasAlpha(Held.data(), Held.size());
    if (!Append(Held.data(), Held.size(), error)) return false;
    uint8_t header[HeaderBytes];
    memcpy(header, "RIFF", 4);
    PutLe32(header + 4, static_cast<uint32_t>(End - 8));
    memcpy(header + 8, "WEBP", 4);
    memcpy(header + RiffHeader, Canvas.data(), Canvas.size());
    uint8_t& vp8xFlags = header[RiffHeader + ChunkHeader];
    vp8xFlags = static_cast<uint8_t>(Alpha ? vp8xFlags | AlphaFlag : vp8xFlags & ~AlphaFlag);
    return Put(header, sizeof header, 0, error);
}

}  // namespace Capture
