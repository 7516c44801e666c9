// The video a run wrote, read back from its file as a player reads it and
// measured by the flash meter (flash/flash_meter.h), before it is put in
// place: what anyone who is shown the file sees, after the encoder's loss
// and every rounding, not the pictures that went in.
#pragma once
#include <string>

#include "flash/flash_meter.h"
#include "flash/flash_source.h"

namespace Capture {

class Progress;

// The most flashes in any one second that the gentle view is shown with, by
// each rule.
constexpr int GentleMostFlashes = 2;

// The video in the finished file open as fd (read with pread; fd stays the
// caller's), picture being where the picture is in its frames (the bars
// beside it left out), measured as morventil-flash measures a video;
// progress, when given, shows how far, against a video of seconds; the
// decoder uses up to threads threads besides the caller's. The
// reading runs on a thread of its own with every signal blocked, so that
// the caller's handlers run on the caller's thread. False, with the reason,
// when the video cannot be read back whole.
bool MeasureWrittenVideo(int fd, const Flash::SourceRect& picture, double seconds, int threads, Progress* progress,
                         Flash::FlashFigures& figures, std::string& error);

// The rule by which the figures hold the most flashes in a second, by name
// ("ITU-R BT.1702 (saturated red)"), and that count.
std::string WorstRule(const Flash::FlashFigures& figures, int& most);

}  // namespace Capture
