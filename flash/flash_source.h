// Frames to measure that come from outside: a video file (anything FFmpeg's
// libraries read: a recording of a screen, a video the capture tool made) or
// a folder of PNG frames, each shown for one frame time, in the order of
// their names.
//
// The frames come out at a steady rate, as the capture tool paces its own:
// frame k shows the picture the source showed at k / rate seconds, so a
// recording whose frames come at uneven times (as screen recorders make
// them) is measured as it plays. A video's rate is its stream's average; a
// folder's is given.
//
// Each frame is scaled to the size asked for (area averaging when it is
// smaller), whatever the source's: the flash measure takes the whole
// picture, every pixel the same share of it. The colours are converted as
// the stream is tagged (BT.601 for an untagged stream below 720 lines,
// BT.709 above, limited range unless it says full), as players do.
#pragma once
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace Flash {

class FrameSource {
public:
    FrameSource();
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // A folder (of PNGs, folderRate a second) or a video file, its frames
    // scaled to width x height (0 x 0: the source's own size). False, with
    // the reason, when it cannot be read.
    bool Open(const std::string& path, double folderRate, int width, int height, std::string& error);

    int Width() const { return OutWidth; }
    int Height() const { return OutHeight; }
    double Rate() const { return FramesPerSecond; }
    // How long the source says it is, in seconds; 0 when it does not say.
    double Seconds() const;

    // The next frame (Width() x Height() pixels, 0xFFRRGGBB) into frame;
    // false at the end, with error set when a fault ended it.
    bool Next(std::vector<uint32_t>& frame, std::string& error);

private:
    struct Decoder;
    bool NextPicture(std::vector<uint32_t>& picture, double& seconds, std::string& error);

    std::unique_ptr<Decoder> Video;
    std::vector<std::string> Pngs;  // a folder's, in order
    size_t NextPng = 0;
    int OutWidth = 0, OutHeight = 0;
    double FramesPerSecond = 0;

    // Pacing: the picture shown now and the one that follows, with its time.
    std::vector<uint32_t> Shown, Coming;
    double ComingSeconds = 0;
    bool HaveComing = false, Ended = false;
    uint64_t Emitted = 0;
};

}  // namespace Flash
