// Frames to measure that come from outside: a video (anything FFmpeg's
// libraries read), from a file, a descriptor or standard input, or a folder
// of PNG frames in the order of their names. Each comes with the instant it
// is shown from, scaled to the size asked for by the mean in linear light
// and converted to RGB as the stream is tagged, as players do; what cannot
// be read whole is a fault, never a shorter measure (flash_source.cpp says
// how).
#pragma once
#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Flash {

class FlashMeter;

class FrameSource {
public:
    static constexpr int MostSide = 8192;

    FrameSource();
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Frames scaled to width x height (0 x 0: the source's own size). Call
    // before opening.
    void ScaleTo(int width, int height);
    // The most threads a video's decoder may use (0: one a processor). Call
    // before opening.
    void UseThreads(int threads) { Threads = threads; }

    // A video in the file at path; "-" is standard input (a pipe works). A
    // folder is refused. False, with the reason, when it cannot be read.
    bool OpenVideo(const std::string& path, std::string& error);
    // A video in the file open as fd, read from its start with pread; fd
    // stays the caller's.
    bool OpenVideo(int fd, std::string& error);
    // The PNGs in folder, rate a second.
    bool OpenFrames(const std::string& folder, double rate, std::string& error);

    int Width() const { return OutWidth; }
    int Height() const { return OutHeight; }
    // How long the source says it is, in seconds; 0 when it does not say.
    double Seconds() const;

    // The next frame (Width() x Height() pixels, 0xFFRRGGBB) into frame, and
    // the instant it is shown from; false at the end, with error set when a
    // fault ended it.
    bool Next(std::vector<uint32_t>& frame, double& seconds, std::string& error);
    // Where the frames so far end: the last one's instant and its duration.
    double EndSeconds() const { return End; }

private:
    struct Decoder;
    struct Scaler;
    bool OpenDecoder(std::string& error);
    bool NextVideoPicture(std::vector<uint32_t>& frame, double& seconds, std::string& error);
    bool NextPng(std::vector<uint32_t>& frame, double& seconds, std::string& error);
    bool Finished(std::string& error);
    void Take(const uint32_t* picture, int width, int height, int pitch, std::vector<uint32_t>& frame);

    std::unique_ptr<Decoder> Video;
    std::unique_ptr<Scaler> Scale;
    std::vector<std::string> Pngs;  // a folder's, in order
    size_t PngsRead = 0;
    double FolderRate = 0;
    int OutWidth = 0, OutHeight = 0;
    int Threads = 0;
    double End = 0;
    bool Over = false;  // the end, or a fault, was met
};

// Measures source's frames shown before until seconds (all of them for
// HUGE_VAL) with meter, of source's size; each, once measured, also goes to
// each (when given) with its instant. False, with the reason, when the
// source could not be read to the end or until then, or when more frames
// come within one second than the meter holds.
bool MeasureFrames(FrameSource& source, FlashMeter& meter, double until, std::string& error,
                   const std::function<void(const uint32_t* frame, double seconds)>& each = nullptr);

}  // namespace Flash
