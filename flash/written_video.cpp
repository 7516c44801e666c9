// The capture tool's check of a video it wrote (capture/video_check.h), by
// the flash tool's own reader and meter.
#include <pthread.h>
#include <signal.h>

#include <cmath>
#include <thread>

#include "capture/video_check.h"
#include "flash/flash_meter.h"
#include "flash/flash_source.h"

namespace Capture {

namespace {

// The size the flash tool measures a picture at: the 320 x 400 the beam draws.
constexpr int MeasuredWidth = 320, MeasuredHeight = 400;

}  // namespace

bool MeasureWrittenVideo(int fd, int threads, const std::function<void(double seconds)>& progress,
                         VideoFlashes& flashes, std::string& error) {
    bool measured = false;
    const auto measure = [&] {
        Flash::FrameSource source;
        source.ScaleTo(MeasuredWidth, MeasuredHeight);
        source.UseThreads(threads);
        if (!source.OpenVideo(fd, error)) return;
        Flash::FlashMeter meter(MeasuredWidth, MeasuredHeight);
        measured = Flash::MeasureFrames(source, meter, HUGE_VAL, error, [&](const uint32_t*, double at) {
            if (progress) progress(at);
        });
        const Flash::FlashFigures figures = meter.Figures();
        flashes = {figures.GeneralFlashes, figures.RedFlashes, figures.SaturatedRedFlashes};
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

}  // namespace Capture
