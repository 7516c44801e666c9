// A fault planted in the capture tool's process by the tests, loaded with
// LD_PRELOAD: every picture handed to a video encoder is made black or white
// by turns, three frames each (10 Hz at 60 frames a second), as an encoder
// that went badly wrong might show the gentle view. What the tool writes is
// then a strobe, whatever the view, and its check of the video must find it.
//
// Only the encoders' entry is taken over: the decoder that reads the video
// back sees what was written.
#include <dlfcn.h>
#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

extern "C" int avcodec_send_frame(AVCodecContext* context, const AVFrame* frame) {
    static const auto next = reinterpret_cast<int (*)(AVCodecContext*, const AVFrame*)>(
        dlsym(RTLD_NEXT, "avcodec_send_frame"));
    static long count = 0;
    if (frame != nullptr && frame->format == AV_PIX_FMT_YUV420P) {
        const bool white = count++ / 3 % 2 != 0;
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? frame->height : (frame->height + 1) / 2;
            const int bytes = plane == 0 ? frame->width : (frame->width + 1) / 2;
            const int value = plane != 0 ? 128 : white ? 235 : 16;
            for (int y = 0; y < rows; ++y) memset(frame->data[plane] + y * frame->linesize[plane], value, bytes);
        }
    }
    return next(context, frame);
}
