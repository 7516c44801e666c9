// An animated WebP file, written through libwebp's animation encoder: every
// picture with the time it appears, so a browser plays it at the beam's pace.
// A long animation can be made in pieces on several threads, and JoinedWebp
// puts them together into the same bytes as one encoder would make
// (webp_writer.cpp says why it can).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct WebPAnimEncoder;

namespace Capture {

class AnimatedWebp {
public:
    // Pictures of width x height, 0xFFRRGGBB, row after row.
    AnimatedWebp(int width, int height);
    ~AnimatedWebp();
    AnimatedWebp(const AnimatedWebp&) = delete;
    AnimatedWebp& operator=(const AnimatedWebp&) = delete;

    // The next picture, shown from ms milliseconds after the start. The
    // pixels are only read, and only during the call.
    bool Add(const uint32_t* pixels, int ms, std::string& error);
    // The whole file, into bytes; the last picture lasts until endMs.
    bool Assemble(int endMs, std::vector<uint8_t>& bytes, std::string& error);

private:
    int Width, Height;
    WebPAnimEncoder* Encoder;
};

// Whether a piece may begin at picture next, that is, whether the encoder's
// state after current is current alone: current (after previous) changed on
// every edge, and next differs from current. Pictures of width x height.
bool ChangedOnEveryEdge(const uint32_t* previous, const uint32_t* current, int width, int height);
bool Differs(const uint32_t* current, const uint32_t* next, int width, int height);

// The pieces' files joined into one, written to a file as they come, so
// that however long the animation, only a piece and one frame are held at a
// time: every piece after the first begins with its run-in, the last picture
// of the piece before, which is left out (it gives that picture the disposal
// its successor chose). The bytes are those the muxer would assemble from
// all the frames at once. The file's header, which holds its size, is
// written last, so the file must be seekable; it is written with pwrite
// from offset 0, and should be empty.
class JoinedWebp {
public:
    explicit JoinedWebp(int fd) : Fd(fd) {}

    // The next piece, as the encoder assembled it.
    bool Add(std::vector<uint8_t> piece, std::string& error);
    // After the last piece: the header, or the only piece as it is.
    bool Finish(std::string& error);

private:
    bool Put(const uint8_t* data, size_t size, uint64_t at, std::string& error);
    bool Append(const uint8_t* data, size_t size, std::string& error);

    int Fd;
    int Pieces = 0;
    std::vector<uint8_t> First;   // the first piece, until a second shows it is not the only one
    std::vector<uint8_t> Canvas;  // the first piece's VP8X and ANIM chunks
    std::vector<uint8_t> Held;    // the newest frame's ANMF chunk, whose disposal the next piece may change
    bool Alpha = false;           // some frame written so far has an alpha channel
    uint64_t End = 0;             // where the next chunk goes
};

}  // namespace Capture
