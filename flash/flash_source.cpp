#include "flash/flash_source.h"

#include <dirent.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace Flash {

namespace {

std::string Reason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Each instant shows the picture nearest it: a container that keeps times in
// whole milliseconds (WebM, Matroska) puts 60 frames a second up to half a
// millisecond away from their instants, and a recording's frames wander.
constexpr double Slack = 0.5;

int Scaling(int from, int to) { return to < from ? SWS_AREA : to == from ? SWS_POINT : SWS_BICUBIC; }

}  // namespace

struct FrameSource::Decoder {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Context = nullptr;
    AVFrame* Picture = nullptr;
    AVPacket* Packet = nullptr;
    SwsContext* Converter = nullptr;
    int Stream = -1;
    bool Draining = false, Done = false;
    bool HaveStart = false;
    double Start = 0;

    ~Decoder() {
        sws_freeContext(Converter);
        av_packet_free(&Packet);
        av_frame_free(&Picture);
        avcodec_free_context(&Context);
        avformat_close_input(&Format);
    }
};

FrameSource::FrameSource() = default;
FrameSource::~FrameSource() = default;

bool FrameSource::Open(const std::string& path, double folderRate, int width, int height, std::string& error) {
    OutWidth = width;
    OutHeight = height;
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        error = strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        DIR* listing = opendir(path.c_str());
        if (listing == nullptr) {
            error = strerror(errno);
            return false;
        }
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name[0] != '.' && name.ends_with(".png")) Pngs.push_back(path + "/" + name);
        }
        closedir(listing);
        std::sort(Pngs.begin(), Pngs.end());
        if (Pngs.empty()) {
            error = "no PNG files in the folder";
            return false;
        }
        FramesPerSecond = folderRate;
    } else {
        Video = std::make_unique<Decoder>();
        Decoder& d = *Video;
        av_log_set_level(AV_LOG_QUIET);
        int got = avformat_open_input(&d.Format, path.c_str(), nullptr, nullptr);
        if (got >= 0) got = avformat_find_stream_info(d.Format, nullptr);
        const AVCodec* decoder = nullptr;
        if (got >= 0) got = d.Stream = av_find_best_stream(d.Format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (got < 0) {
            error = got == AVERROR_STREAM_NOT_FOUND ? "no video in it" : "not a video: " + Reason(got);
            return false;
        }
        const AVStream* stream = d.Format->streams[d.Stream];
        d.Context = avcodec_alloc_context3(decoder);
        d.Picture = av_frame_alloc();
        d.Packet = av_packet_alloc();
        if (d.Context == nullptr || d.Picture == nullptr || d.Packet == nullptr) {
            error = strerror(ENOMEM);
            return false;
        }
        avcodec_parameters_to_context(d.Context, stream->codecpar);
        d.Context->thread_count = 0;  // as many as there are processors
        if ((got = avcodec_open2(d.Context, decoder, nullptr)) < 0) {
            error = "cannot decode its video: " + Reason(got);
            return false;
        }
        AVRational rate = stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
        FramesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        if (!(FramesPerSecond >= 1 && FramesPerSecond <= 1000)) {
            error = "its frame rate is not known";
            return false;
        }
    }
    // The first picture; the source's size, when none was asked for.
    double seconds = 0;
    std::vector<uint32_t> first;
    if (!NextPicture(first, seconds, error)) {
        if (error.empty()) error = "it holds no frames";
        return false;
    }
    Shown = std::move(first);
    HaveComing = NextPicture(Coming, ComingSeconds, error);
    if (!HaveComing) {
        if (!error.empty()) return false;
        ComingSeconds = seconds + 1 / FramesPerSecond;  // the end of the last
    }
    return true;
}

double FrameSource::Seconds() const {
    if (!Video) return static_cast<double>(Pngs.size()) / FramesPerSecond;
    const int64_t duration = Video->Format->duration;
    return duration > 0 && duration != AV_NOPTS_VALUE ? static_cast<double>(duration) / AV_TIME_BASE : 0;
}

bool FrameSource::NextPicture(std::vector<uint32_t>& picture, double& seconds, std::string& error) {
    int fromWidth, fromHeight, fromPitch;
    const uint8_t* rows[4] = {};
    int pitches[4] = {};
    AVPixelFormat format;
    std::vector<uint32_t> png;
    SwsContext* cached = nullptr;
    SwsContext** converter = &cached;
    if (!Video) {
        if (NextPng >= Pngs.size()) return false;
        const std::string& path = Pngs[NextPng];
        seconds = static_cast<double>(NextPng++) / FramesPerSecond;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
            error = path + ": " + image.message;
            return false;
        }
        image.format = PNG_FORMAT_BGRA;
        png.resize(static_cast<size_t>(image.width) * image.height);
        if (png_image_finish_read(&image, nullptr, png.data(), 0, nullptr) == 0) {
            error = path + ": " + image.message;
            return false;
        }
        fromWidth = static_cast<int>(image.width);
        fromHeight = static_cast<int>(image.height);
        fromPitch = fromWidth * 4;
        rows[0] = reinterpret_cast<const uint8_t*>(png.data());
        pitches[0] = fromPitch;
        format = AV_PIX_FMT_RGB32;
    } else {
        Decoder& d = *Video;
        for (;;) {
            const int got = avcodec_receive_frame(d.Context, d.Picture);
            if (got == 0) break;
            if (got == AVERROR_EOF) return false;
            if (got != AVERROR(EAGAIN)) {
                error = "cannot decode its video: " + Reason(got);
                return false;
            }
            if (d.Draining) return false;
            const int read = av_read_frame(d.Format, d.Packet);
            if (read == AVERROR_EOF) {
                d.Draining = true;
                avcodec_send_packet(d.Context, nullptr);
                continue;
            }
            if (read < 0) {
                error = "cannot read its video: " + Reason(read);
                return false;
            }
            if (d.Packet->stream_index == d.Stream) {
                const int sent = avcodec_send_packet(d.Context, d.Packet);
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                    av_packet_unref(d.Packet);
                    error = "cannot decode its video: " + Reason(sent);
                    return false;
                }
            }
            av_packet_unref(d.Packet);
        }
        const AVFrame& p = *d.Picture;
        const int64_t stamp = p.best_effort_timestamp != AV_NOPTS_VALUE ? p.best_effort_timestamp : p.pts;
        const double at = stamp == AV_NOPTS_VALUE ? 0 : stamp * av_q2d(d.Format->streams[d.Stream]->time_base);
        if (!d.HaveStart) {
            d.HaveStart = true;
            d.Start = at;
        }
        seconds = at - d.Start;
        fromWidth = p.width;
        fromHeight = p.height;
        for (int plane = 0; plane < 4; ++plane) {
            rows[plane] = p.data[plane];
            pitches[plane] = p.linesize[plane];
        }
        format = static_cast<AVPixelFormat>(p.format);
        converter = &d.Converter;
    }
    if (OutWidth == 0 || OutHeight == 0) {
        OutWidth = fromWidth;
        OutHeight = fromHeight;
    }
    picture.resize(static_cast<size_t>(OutWidth) * OutHeight);
    const int flags = std::max(Scaling(fromWidth, OutWidth), Scaling(fromHeight, OutHeight)) | SWS_ACCURATE_RND |
                      SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    *converter = sws_getCachedContext(*converter, fromWidth, fromHeight, format, OutWidth, OutHeight, AV_PIX_FMT_RGB32,
                                      flags, nullptr, nullptr, nullptr);
    if (*converter == nullptr) {
        error = std::string("cannot convert its pictures (") + av_get_pix_fmt_name(format) + ")";
        return false;
    }
    if (Video) {
        const AVFrame& p = *Video->Picture;
        int matrix = p.colorspace == AVCOL_SPC_BT709                                            ? SWS_CS_ITU709
                     : p.colorspace == AVCOL_SPC_BT470BG || p.colorspace == AVCOL_SPC_SMPTE170M ? SWS_CS_ITU601
                     : p.colorspace == AVCOL_SPC_BT2020_NCL                                     ? SWS_CS_BT2020
                     : p.colorspace == AVCOL_SPC_FCC                                            ? SWS_CS_FCC
                     : p.colorspace == AVCOL_SPC_SMPTE240M                                      ? SWS_CS_SMPTE240M
                     : fromHeight >= 720                                                        ? SWS_CS_ITU709
                                                                                                : SWS_CS_ITU601;
        const bool full = p.color_range == AVCOL_RANGE_JPEG;
        sws_setColorspaceDetails(*converter, sws_getCoefficients(matrix), full ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    uint8_t* const out[4] = {reinterpret_cast<uint8_t*>(picture.data()), nullptr, nullptr, nullptr};
    const int outPitch[4] = {OutWidth * 4, 0, 0, 0};
    sws_scale(*converter, rows, pitches, 0, fromHeight, out, outPitch);
    sws_freeContext(cached);
    for (uint32_t& pixel : picture) pixel |= 0xFF000000;
    return true;
}

bool FrameSource::Next(std::vector<uint32_t>& frame, std::string& error) {
    if (Ended) return false;
    const double instant = static_cast<double>(Emitted) / FramesPerSecond;
    const double slack = Slack / FramesPerSecond;
    while (HaveComing && ComingSeconds <= instant + slack) {
        std::swap(Shown, Coming);
        const double shownSeconds = ComingSeconds;
        HaveComing = NextPicture(Coming, ComingSeconds, error);
        if (!error.empty()) return Ended = true, false;
        if (!HaveComing) ComingSeconds = shownSeconds + 1 / FramesPerSecond;
    }
    // After the last picture's own frame time, the source has ended.
    if (!HaveComing && instant >= ComingSeconds - slack) return Ended = true, false;
    frame = Shown;
    ++Emitted;
    return true;
}

}  // namespace Flash
