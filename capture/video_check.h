// What the capture tool asks of the flash analyser before it puts a video in
// place: the video a run wrote, read back from its file as a player reads it
// and measured by the flash meter, so that what anyone who is shown the file
// sees is what is checked, after the encoder's loss and every rounding, not
// the pictures that went in. MeasureWrittenVideo is the flash analyser's
// (flash/written_video.cpp, on flash/flash_source.h and flash/flash_meter.h),
// which this folder's code links and does not include.
#pragma once
#include <functional>
#include <string>

namespace Capture {

// The most flashes in any one second that the gentle view is shown with, by
// each rule.
constexpr int GentleMostFlashes = 2;

// The most flashes in any one second of a video, by each rule.
struct VideoFlashes {
    int General = 0;       // WCAG 2.2's general flashes
    int Red = 0;           // WCAG 2.2's red flashes
    int SaturatedRed = 0;  // ITU-R BT.1702's saturated-red flashes
};

// The video in the finished file open as fd (read with pread; fd stays the
// caller's), measured whole, bars and all, as morventil-flash measures a
// video; progress, when given, hears each frame's instant as it is measured;
// the decoder uses up to threads threads. The reading runs on a thread of its
// own with every signal blocked, so that the caller's handlers run on the
// caller's thread. False, with the reason, when the video cannot be read back
// whole.
bool MeasureWrittenVideo(int fd, int threads, const std::function<void(double seconds)>& progress,
                         VideoFlashes& flashes, std::string& error);

// The rule by which a video holds the most flashes in a second, by name
// ("ITU-R BT.1702 (saturated red)"), and that count.
std::string WorstRule(const VideoFlashes& flashes, int& most);

}  // namespace Capture
