// A video file of the capture's frames, through FFmpeg's libraries: VP9
// (libvpx) or H.264 (libx264) in WebM, MP4 or Matroska, as the file's name
// asks, converted to yuv420p by BT.709 in limited range and tagged so, so
// that players show the colours the PNGs hold; an MP4 plays while it loads.
// The encoding runs on threads of its own with every signal blocked; the
// program's thread only hands over pictures, a few at most in flight, so
// memory stays bounded however long the video.
#pragma once
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Capture {

enum class VideoCodec { Vp9, H264 };

// What a file's name asks for, by its extension (in any case): .webm holds
// VP9, .mp4 H.264, .mkv either (VP9 unless asked otherwise).
struct VideoContainer {
    const char* Muxer;  // libavformat's name for it
    bool HoldsVp9, HoldsH264;
    VideoCodec Usual;
};
std::optional<VideoContainer> ContainerFor(std::string_view path);

// "vp9" or "h264".
std::optional<VideoCodec> CodecNamed(std::string_view name);
const char* NameOf(VideoCodec codec);

// The constant rate factor each codec is encoded at unless another is asked
// for, and the most each takes (lower is better and larger).
int UsualCrf(VideoCodec codec);
int MostCrf(VideoCodec codec);

struct VideoSettings {
    const char* Muxer = "webm";
    VideoCodec Codec = VideoCodec::Vp9;
    int Width = 1280, Height = 960;  // even
    int FramesPerSecond = 60;
    int Crf = -1;     // -1: UsualCrf
    int Threads = 4;  // the encoder's
    // A note the file carries in its own metadata, as its comment and its
    // description (what players and sites show of a file): empty for none.
    std::string Note;
};

class VideoWriter {
public:
    // Pictures of settings' width x height (0xFFRRGGBB, row after row), into
    // fd: an empty file open to read and write (an MP4 is read back to move
    // its index to the front). Nothing happens until Start.
    VideoWriter(const VideoSettings& settings, int fd);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Opens the encoder and the container and starts the thread; false,
    // with the reason, when the encoder cannot be had.
    bool Start(std::string& error);

    // A buffer for the next picture, once one is free; null once anything
    // has failed.
    uint32_t* NextBuffer();
    // Hands over the buffer NextBuffer gave, filled, as the next frame: the
    // k-th shows from k / FramesPerSecond seconds on.
    void Submit();
    // Frames handed over so far.
    uint64_t Submitted() const { return Count.load(); }

    // Waits until every frame is encoded, ends the stream and the file;
    // false, with the reason, if anything failed on the way.
    bool Finish(std::string& error);

private:
    struct Encoder;
    void Encode();
    bool Fail(const std::string& reason);

    VideoSettings Settings;
    int Fd;
    Encoder* Codec = nullptr;

    std::vector<std::vector<uint32_t>> Buffers;
    std::mutex Lock;
    std::condition_variable Work, Freed;
    std::deque<int> Free, Queued;
    int Filling = -1;
    bool Stopping = false, Failed = false, Finished = false;
    std::string FailedReason;
    std::atomic<uint64_t> Count = 0;
    std::thread Thread;
};

}  // namespace Capture
