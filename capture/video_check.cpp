#include "capture/video_check.h"

#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <thread>

#include "capture/progress.h"

namespace Capture {

namespace {

// The size the flash tool measures a picture at: the 320 x 400 the beam draws.
constexpr int MeasuredWidth = 320, MeasuredHeight = 400;

}  // namespace

bool MeasureWrittenVideo(int fd, const Flash::SourceRect& picture, double seconds, int threads, Progress* progress,
                         Flash::FlashFigures& figures, std::string& error) {
    bool measured = false;
    const auto measure = [&] {
        Flash::FrameSource source;
        source.ScaleTo(MeasuredWidth, MeasuredHeight, picture);
        source.UseThreads(threads);
        if (!source.OpenVideo(fd, error)) return;
        Flash::FlashMeter meter(MeasuredWidth, MeasuredHeight);
        measured = Flash::MeasureFrames(source, meter, HUGE_VAL, error, [&](const uint32_t*, double at) {
            if (progress != nullptr) progress->Show(at, seconds, Progress::Unit::VideoSeconds);
        });
        figures = meter.Figures();
    };
    // The decoder's threads are made under this one, and leave the signals
    // to the caller's thread as it waits.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    std::thread reader(measure);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    reader.join();
    return measured;
}

std::string WorstRule(const Flash::FlashFigures& figures, int& most) {
    most = figures.GeneralFlashes;
    std::string rule = "WCAG 2.2 (general flashes)";
    if (figures.RedFlashes > most) {
        most = figures.RedFlashes;
        rule = "WCAG 2.2 (red flashes)";
    }
    if (figures.SaturatedRedFlashes > most) {
        most = figures.SaturatedRedFlashes;
        rule = "ITU-R BT.1702 (saturated red)";
    }
    return rule;
}

}  // namespace Capture
