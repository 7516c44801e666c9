// Each frame comes with the instant it is shown from, in seconds after the
// first: a video's as its frames are stamped (so a recording whose frames
// come at uneven times is measured as it plays), a folder's at its rate.
//
// Each frame is scaled to the size asked for, every pixel of it the mean, in
// linear light, of the part of the source picture it covers (a thin line
// counts for its share, never all or nothing): the flash measure takes the
// whole picture, every pixel the same share of it. The colours are
// converted as the stream is tagged (BT.601 for an untagged stream below 720
// lines, BT.709 from 720 up, limited range unless it says full), as players
// do.
//
// What cannot be measured whole is a fault: a frame that cannot be decoded,
// damaged data in the file, a video that ends before its container says it
// does, a picture larger than MostSide either way (refused before anything
// is allocated for it), and anything in a folder of frames that is not a
// regular file.
#include "flash/flash_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "flash/flash_meter.h"
#include "platform/emulated/light.h"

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

std::string SecondsText(double seconds) {
    char text[32];
    snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// The libraries' messages are not printed. What they report as an error
// while a video is read (damaged data the demuxer skipped, a picture the
// decoder patched up) is counted, and the first kept, to say what is wrong.
std::mutex MessageLock;
int ErrorsReported = 0;
std::string FirstError;

void KeepErrors(void*, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    vsnprintf(line, sizeof line, format, arguments);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::lock_guard<std::mutex> hold(MessageLock);
    if (ErrorsReported++ == 0) FirstError = text;
}

// The first error reported since the count was last cleared, or nothing.
std::string ReportedError() {
    std::lock_guard<std::mutex> hold(MessageLock);
    return ErrorsReported == 0 ? std::string() : FirstError;
}

void ClearReportedErrors() {
    std::lock_guard<std::mutex> hold(MessageLock);
    ErrorsReported = 0;
    FirstError.clear();
}

// The video's bytes, read through a descriptor: at a position of our own
// with pread from a file, so that the caller's offset is left alone, or in
// order from a pipe.
struct Input {
    int Fd = -1;
    bool Owned = false;  // opened here, closed with the source
    bool Seekable = false;
    int64_t Position = 0;
};

int ReadInput(void* opaque, uint8_t* data, int size) {
    Input& in = *static_cast<Input*>(opaque);
    for (;;) {
        const ssize_t n = in.Seekable ? pread(in.Fd, data, static_cast<size_t>(size), in.Position)
                                      : read(in.Fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
        in.Position += n;
        return static_cast<int>(n);
    }
}

int64_t SeekInput(void* opaque, int64_t offset, int whence) {
    Input& in = *static_cast<Input*>(opaque);
    struct stat status;
    if ((whence & AVSEEK_SIZE) != 0 || whence == SEEK_END) {
        if (fstat(in.Fd, &status) != 0) return AVERROR(errno);
        if ((whence & AVSEEK_SIZE) != 0) return status.st_size;
        offset += status.st_size;
    } else if (whence == SEEK_CUR) {
        offset += in.Position;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    return in.Position = offset;
}

constexpr int InputBufferBytes = 1 << 16;

// "HH:MM:SS.fraction", as Matroska tags a track's duration; 0 when it is not.
double TaggedSeconds(const AVDictionary* metadata) {
    const AVDictionaryEntry* tag = av_dict_get(metadata, "DURATION", nullptr, 0);
    unsigned hours = 0, minutes = 0;
    double seconds = 0;
    if (tag == nullptr || sscanf(tag->value, "%u:%u:%lf", &hours, &minutes, &seconds) != 3) return 0;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

}  // namespace

struct FrameSource::Decoder {
    Input Source;
    AVIOContext* Io = nullptr;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Context = nullptr;
    AVFrame* Picture = nullptr;  // the one being decoded
    AVPacket* Packet = nullptr;
    SwsContext* Converter = nullptr;
    int ConverterMatrix = -1, ConverterFull = -1;  // the colours it converts by
    std::vector<uint32_t> Rgb;                     // the picture converted, at its own size
    int Stream = -1;
    bool Draining = false;    // the reading is past the file's end
    double TimeBase = 0;      // seconds a tick of the stream's time
    double DeclaredRate = 0;  // frames a second the stream says it has; 0: it says none
    bool HaveStart = false;
    double Start = 0;  // the first frame's time in the stream
    double Last = 0;   // the last frame's instant, from the first
    bool HaveLast = false;
    // How long the container says the video is, from when; 0: it does not say.
    double Expected = 0, From = 0;

    // The decoding runs ahead on a thread of its own, a few pictures held.
    struct Decoded {
        AVFrame* Picture = nullptr;  // null: the end, or the fault that ended it
        bool Damaged = false;        // the libraries had said the file is damaged
        bool PastEnd = false;        // ... once the reading was past the file's end
        std::string What, Reason;    // the fault
    };
    static constexpr size_t MostHeld = 4;
    std::thread Reader;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<Decoded> Held;
    bool Stopping = false;
    AVFrame* Shown = nullptr;  // the picture handed out last

    // Where the decoding has got to, for a message: "after 1.23 s of the
    // 3.00 s its container gives".
    std::string At(double end) const {
        std::string at = "after " + SecondsText(HaveLast ? Start - From + end : 0);
        if (Expected > 0) at += " of the " + SecondsText(Expected) + " its container gives";
        return at;
    }

    // Hands over the next picture, or the end; false once the reader stops.
    bool Put(Decoded decoded) {
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait(hold, [this] { return Stopping || Held.size() < MostHeld; });
        if (Stopping) {
            av_frame_free(&decoded.Picture);
            return false;
        }
        Held.push_back(std::move(decoded));
        Changed.notify_all();
        return true;
    }

    Decoded Take() {
        std::unique_lock<std::mutex> hold(Lock);
        Changed.wait(hold, [this] { return !Held.empty(); });
        Decoded next = std::move(Held.front());
        Held.pop_front();
        Changed.notify_all();
        return next;
    }

    // The reader: packets from the file into the decoder, pictures out.
    void Decode() {
        const auto fault = [this](const std::string& what, const std::string& reason) {
            Decoded end;
            end.What = what;
            end.Reason = reason;
            Put(std::move(end));
        };
        for (;;) {
            const int got = avcodec_receive_frame(Context, Picture);
            if (got == 0) {
                Decoded next;
                next.Picture = av_frame_clone(Picture);
                av_frame_unref(Picture);
                if (next.Picture == nullptr) return fault("a frame cannot be decoded", strerror(ENOMEM));
                next.Damaged = !ReportedError().empty();
                next.PastEnd = Draining;
                if (!Put(std::move(next))) return;
                continue;
            }
            if (got == AVERROR_EOF || (got == AVERROR(EAGAIN) && Draining)) return (void)Put(Decoded{});
            if (got != AVERROR(EAGAIN)) return fault("a frame cannot be decoded", Reason(got));
            const int read = av_read_frame(Format, Packet);
            if (read == AVERROR_EOF) {
                Draining = true;
                avcodec_send_packet(Context, nullptr);
                continue;
            }
            if (read < 0) return fault("it cannot be read", Reason(read));
            if (Packet->stream_index == Stream) {
                const int sent = avcodec_send_packet(Context, Packet);
                av_packet_unref(Packet);
                if (sent < 0) {
                    const std::string reported = ReportedError();
                    return fault("a frame cannot be decoded",
                                 Reason(sent) + (reported.empty() ? "" : " (" + reported + ")"));
                }
            } else {
                av_packet_unref(Packet);
            }
        }
    }

    ~Decoder() {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Stopping = true;
        }
        Changed.notify_all();
        if (Reader.joinable()) Reader.join();
        for (Decoded& held : Held) av_frame_free(&held.Picture);
        av_frame_free(&Shown);
        sws_freeContext(Converter);
        av_packet_free(&Packet);
        av_frame_free(&Picture);
        avcodec_free_context(&Context);
        avformat_close_input(&Format);
        if (Io != nullptr) {
            av_freep(&Io->buffer);
            avio_context_free(&Io);
        }
        if (Source.Owned) close(Source.Fd);
    }
};

// Area averaging in linear light: each pixel of the frame is the mean of the
// source pixels under it, each weighted by the share of it that it covers,
// taken apart into rows first and then into columns.
struct FrameSource::Scaler {
    int FromWidth = 0, FromHeight = 0, ToWidth = 0, ToHeight = 0;
    // Along each axis, for each pixel of the frame: the first source pixel
    // under it, how many, and their weights (Firsts[i]'s at Weights[Offsets[i]]).
    struct Axis {
        std::vector<int> Firsts, Counts, Offsets;
        std::vector<float> Weights;
    } AcrossAxis, DownAxis;
    std::vector<float> Rows;  // every source row averaged across: ToWidth x FromHeight x 3
    float Decode[256];        // an 8-bit code as linear light
    uint8_t Encode[65536];    // linear light in 16 bits to the nearest 8-bit code

    Scaler() {
        for (int c = 0; c < 256; ++c) Decode[c] = Light::Linear(static_cast<uint8_t>(c));
        for (int i = 0; i < 65536; ++i) {
            const double l = i / 65535.0;
            const double s = l <= 0.0031308 ? l * 12.92 : 1.055 * pow(l, 1 / 2.4) - 0.055;
            Encode[i] = static_cast<uint8_t>(std::clamp(lround(s * 255), 0L, 255L));
        }
    }

    static void Spread(Axis& axis, int from, int to) {
        axis = Axis{};
        const double step = static_cast<double>(from) / to;  // source pixels under one of the frame's
        for (int i = 0; i < to; ++i) {
            const double begin = i * step, end = (i + 1) * step;
            const int first = static_cast<int>(std::floor(begin));
            const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
            axis.Firsts.push_back(first);
            axis.Counts.push_back(last - first + 1);
            axis.Offsets.push_back(static_cast<int>(axis.Weights.size()));
            for (int j = first; j <= last; ++j)
                axis.Weights.push_back(
                    static_cast<float>((std::min<double>(end, j + 1) - std::max<double>(begin, j)) / step));
        }
    }

    void Resize(int fromWidth, int fromHeight, int toWidth, int toHeight) {
        if (fromWidth == FromWidth && fromHeight == FromHeight && toWidth == ToWidth && toHeight == ToHeight) return;
        FromWidth = fromWidth;
        FromHeight = fromHeight;
        ToWidth = toWidth;
        ToHeight = toHeight;
        Spread(AcrossAxis, fromWidth, toWidth);
        Spread(DownAxis, fromHeight, toHeight);
        Rows.assign(static_cast<size_t>(toWidth) * fromHeight * 3, 0);
    }

    // from: FromWidth x FromHeight pixels, pitch pixels a row apart.
    void Draw(const uint32_t* from, int pitch, uint32_t* to) {
        if (FromWidth == ToWidth && FromHeight == ToHeight) {
            for (int y = 0; y < ToHeight; ++y)
                for (int x = 0; x < ToWidth; ++x)
                    to[static_cast<size_t>(y) * ToWidth + x] = from[static_cast<size_t>(y) * pitch + x] | 0xFF000000;
            return;
        }
        // A large picture in bands on a few threads: the rows across, then
        // the frame's rows down.
        const int bands = static_cast<size_t>(FromWidth) * FromHeight >= 1 << 18 ? Bands : 1;
        InBands(bands, FromHeight, [&](int first, int end) { Across(from, pitch, first, end); });
        InBands(bands, ToHeight, [&](int first, int end) { DownInto(to, first, end); });
    }

    static constexpr int Bands = 3;

    template <typename Work>
    static void InBands(int bands, int rows, const Work& work) {
        std::vector<std::thread> helpers;
        for (int band = 1; band < bands; ++band)
            helpers.emplace_back([&, band] { work(rows * band / bands, rows * (band + 1) / bands); });
        work(0, rows / bands);
        for (std::thread& helper : helpers) helper.join();
    }

    void Across(const uint32_t* from, int pitch, int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint32_t* row = from + static_cast<size_t>(y) * pitch;
            float* out = &Rows[static_cast<size_t>(y) * ToWidth * 3];
            for (int x = 0; x < ToWidth; ++x) {
                const float* weight = &AcrossAxis.Weights[static_cast<size_t>(AcrossAxis.Offsets[x])];
                const uint32_t* in = row + AcrossAxis.Firsts[x];
                float r = 0, g = 0, b = 0;
                for (int k = 0; k < AcrossAxis.Counts[x]; ++k) {
                    r += weight[k] * Decode[in[k] >> 16 & 255];
                    g += weight[k] * Decode[in[k] >> 8 & 255];
                    b += weight[k] * Decode[in[k] & 255];
                }
                out[3 * x] = r;
                out[3 * x + 1] = g;
                out[3 * x + 2] = b;
            }
        }
    }

    void DownInto(uint32_t* to, int first, int end) {
        const size_t values = static_cast<size_t>(ToWidth) * 3;
        std::vector<float> sum(values);
        for (int y = first; y < end; ++y) {
            const float* weight = &DownAxis.Weights[static_cast<size_t>(DownAxis.Offsets[y])];
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (int k = 0; k < DownAxis.Counts[y]; ++k) {
                const float* in = &Rows[static_cast<size_t>(DownAxis.Firsts[y] + k) * values];
                for (size_t v = 0; v < values; ++v) sum[v] += weight[k] * in[v];
            }
            uint32_t* out = to + static_cast<size_t>(y) * ToWidth;
            for (int x = 0; x < ToWidth; ++x) {
                uint32_t pixel = 0xFF000000;
                for (int c = 0; c < 3; ++c) {
                    const int light = std::clamp(static_cast<int>(sum[3 * x + c] * 65535 + 0.5f), 0, 65535);
                    pixel |= static_cast<uint32_t>(Encode[light]) << (16 - 8 * c);
                }
                out[x] = pixel;
            }
        }
    }
};

FrameSource::FrameSource() = default;
FrameSource::~FrameSource() = default;

void FrameSource::ScaleTo(int width, int height) {
    OutWidth = width;
    OutHeight = height;
}

bool FrameSource::OpenVideo(const std::string& path, std::string& error) {
    Video = std::make_unique<Decoder>();
    Input& in = Video->Source;
    if (path == "-") {
        in.Fd = STDIN_FILENO;
    } else {
        in.Fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in.Fd < 0) {
            error = strerror(errno);
            return false;
        }
        in.Owned = true;
    }
    struct stat status;
    if (fstat(in.Fd, &status) != 0) {
        error = strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error = "it is a folder (--frames DIR measures the PNGs in one)";
        return false;
    }
    in.Seekable = S_ISREG(status.st_mode);
    return OpenDecoder(error);
}

bool FrameSource::OpenVideo(int fd, std::string& error) {
    Video = std::make_unique<Decoder>();
    Video->Source.Fd = fd;
    Video->Source.Seekable = true;
    return OpenDecoder(error);
}

bool FrameSource::OpenDecoder(std::string& error) {
    Decoder& d = *Video;
    ClearReportedErrors();
    av_log_set_callback(KeepErrors);
    auto* buffer = static_cast<uint8_t*>(av_malloc(InputBufferBytes));
    if (buffer != nullptr)
        d.Io = avio_alloc_context(buffer, InputBufferBytes, 0, &d.Source, ReadInput, nullptr,
                                  d.Source.Seekable ? SeekInput : nullptr);
    if (d.Io == nullptr) av_free(buffer);
    d.Format = d.Io != nullptr ? avformat_alloc_context() : nullptr;
    if (d.Format == nullptr) {
        error = strerror(ENOMEM);
        return false;
    }
    d.Io->seekable = d.Source.Seekable ? AVIO_SEEKABLE_NORMAL : 0;
    d.Format->pb = d.Io;
    d.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    int got = avformat_open_input(&d.Format, "", nullptr, nullptr);
    if (got >= 0) got = avformat_find_stream_info(d.Format, nullptr);
    const AVCodec* decoder = nullptr;
    if (got >= 0) got = d.Stream = av_find_best_stream(d.Format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (got < 0) {
        error = got == AVERROR_STREAM_NOT_FOUND ? "no video in it" : "not a video: " + Reason(got);
        return false;
    }
    const AVStream* stream = d.Format->streams[d.Stream];
    const AVCodecParameters& codec = *stream->codecpar;
    if (codec.width > MostSide || codec.height > MostSide) {
        error = "its pictures are " + std::to_string(codec.width) + " x " + std::to_string(codec.height) +
                " pixels, more than " + std::to_string(MostSide) + " either way";
        return false;
    }
    // libvpx's own VP9 decoder checks what it reads and says when a frame is
    // damaged, where FFmpeg's conceals it.
    if (codec.codec_id == AV_CODEC_ID_VP9)
        if (const AVCodec* checking = avcodec_find_decoder_by_name("libvpx-vp9")) decoder = checking;
    d.Context = avcodec_alloc_context3(decoder);
    d.Picture = av_frame_alloc();
    d.Packet = av_packet_alloc();
    if (d.Context == nullptr || d.Picture == nullptr || d.Packet == nullptr) {
        error = strerror(ENOMEM);
        return false;
    }
    avcodec_parameters_to_context(d.Context, stream->codecpar);
    d.Context->thread_count = Threads;
    d.Context->err_recognition |= AV_EF_CRCCHECK | AV_EF_BITSTREAM;
    if ((got = avcodec_open2(d.Context, decoder, nullptr)) < 0) {
        error = "cannot decode its video: " + Reason(got);
        return false;
    }
    d.TimeBase = av_q2d(stream->time_base);
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    d.DeclaredRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    // Its length, to tell a video cut short: the stream's own, or its track's
    // tag (Matroska), or the container's when it holds nothing else.
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        d.Expected = stream->duration * d.TimeBase;
        d.From = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * d.TimeBase : 0;
    } else if (const double tagged = TaggedSeconds(stream->metadata); tagged > 0) {
        d.Expected = tagged;
    } else if (d.Format->nb_streams == 1 && d.Format->duration > 0 && d.Format->duration != AV_NOPTS_VALUE) {
        d.Expected = static_cast<double>(d.Format->duration) / AV_TIME_BASE;
        d.From = d.Format->start_time != AV_NOPTS_VALUE ? static_cast<double>(d.Format->start_time) / AV_TIME_BASE : 0;
    }
    if (const std::string reported = ReportedError(); !reported.empty()) {
        error = "it is damaged: " + reported;
        return false;
    }
    return true;
}

bool FrameSource::OpenFrames(const std::string& folder, double rate, std::string& error) {
    FolderRate = rate;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        error = errno == ENOTDIR ? "it is not a folder (--video FILE measures a video)" : strerror(errno);
        return false;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name[0] != '.' && name.ends_with(".png")) Pngs.push_back(folder + "/" + name);
    }
    closedir(listing);
    std::sort(Pngs.begin(), Pngs.end());
    if (Pngs.empty()) {
        error = "no PNG files in the folder";
        return false;
    }
    // A FIFO or a device would be read as a stream (a FIFO wait for a
    // writer): refused before anything is measured.
    for (const std::string& path : Pngs) {
        struct stat status;
        if (stat(path.c_str(), &status) != 0) {
            error = path + ": " + strerror(errno);
            return false;
        }
        if (!S_ISREG(status.st_mode)) {
            error = path + ": not a regular file";
            return false;
        }
    }
    return true;
}

double FrameSource::Seconds() const {
    if (!Video) return FolderRate > 0 ? static_cast<double>(Pngs.size()) / FolderRate : 0;
    const int64_t duration = Video->Format->duration;
    return duration > 0 && duration != AV_NOPTS_VALUE ? static_cast<double>(duration) / AV_TIME_BASE : 0;
}

bool FrameSource::Next(std::vector<uint32_t>& frame, double& seconds, std::string& error) {
    if (Over) return false;
    Over = !(Video ? NextVideoPicture(frame, seconds, error) : NextPng(frame, seconds, error));
    return !Over;
}

bool FrameSource::NextPng(std::vector<uint32_t>& frame, double& seconds, std::string& error) {
    if (PngsRead >= Pngs.size()) return false;
    const std::string& path = Pngs[PngsRead];
    // Opened without waiting, and looked at again once open: a FIFO put in
    // since the listing is refused too.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        error = path + ": " + strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        error = path + ": not a regular file";
        return false;
    }
    FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        error = path + ": " + strerror(errno);
        close(fd);
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    bool good = png_image_begin_read_from_stdio(&image, file) != 0;
    if (good && (image.width > MostSide || image.height > MostSide)) {
        error = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels, more than " + std::to_string(MostSide) + " either way";
        png_image_free(&image);
        fclose(file);
        return false;
    }
    if (good) {
        image.format = PNG_FORMAT_BGRA;
        pixels.resize(static_cast<size_t>(image.width) * image.height);
        good = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    if (!good) error = path + ": " + image.message;
    png_image_free(&image);
    fclose(file);
    if (!good) return false;
    seconds = static_cast<double>(PngsRead++) / FolderRate;
    End = static_cast<double>(PngsRead) / FolderRate;
    const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    Take(pixels.data(), width, height, width, frame);
    return true;
}

bool FrameSource::NextVideoPicture(std::vector<uint32_t>& frame, double& seconds, std::string& error) {
    Decoder& d = *Video;
    const auto fault = [&](const std::string& what, const std::string& reason) {
        error = what + " " + d.At(End) + ": " + reason;
        return false;
    };
    if (!d.Reader.joinable()) d.Reader = std::thread(&Decoder::Decode, &d);
    Decoder::Decoded next = d.Take();
    if (next.Picture == nullptr) {
        if (!next.What.empty()) return fault(next.What, next.Reason);
        return Finished(error);
    }
    av_frame_free(&d.Shown);
    d.Shown = next.Picture;
    const AVFrame& p = *d.Shown;
    // What the libraries said of the file: once the reading is past its
    // end, at the end, where a video cut short says how much is missing.
    if (next.Damaged && !next.PastEnd) return fault("it is damaged", ReportedError());
    if ((p.flags & AV_FRAME_FLAG_CORRUPT) != 0 || p.decode_error_flags != 0)
        return fault("it is damaged", "a frame that the decoder patched up");

    // Its instant: as the stream stamps it, from the first frame's; never
    // before the frame before it.
    const int64_t stamp = p.best_effort_timestamp != AV_NOPTS_VALUE ? p.best_effort_timestamp : p.pts;
    double duration = p.pkt_duration > 0 ? p.pkt_duration * d.TimeBase : 0;
    if (duration <= 0 && d.DeclaredRate > 0) duration = 1 / d.DeclaredRate;
    double at;
    if (stamp != AV_NOPTS_VALUE) {
        const double time = stamp * d.TimeBase;
        if (!d.HaveStart) {
            d.HaveStart = true;
            d.Start = time;
        }
        at = std::max(time - d.Start, d.HaveLast ? d.Last : 0.0);
    } else if (!d.HaveLast) {
        at = 0;
    } else if (duration > 0) {
        at = End;
    } else {
        error = "its frames carry no times, and its stream gives no rate";
        return false;
    }
    if (duration <= 0) duration = d.HaveLast && at > d.Last ? at - d.Last : 0;
    d.Last = at;
    d.HaveLast = true;
    End = at + duration;
    seconds = at;

    if (p.width > MostSide || p.height > MostSide)
        return fault("it changes size", std::to_string(p.width) + " x " + std::to_string(p.height) +
                                            " pixels, more than " + std::to_string(MostSide) + " either way");
    const AVPixelFormat format = static_cast<AVPixelFormat>(p.format);
    d.Converter = sws_getCachedContext(d.Converter, p.width, p.height, format, p.width, p.height, AV_PIX_FMT_RGB32,
                                       SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (d.Converter == nullptr) {
        error = std::string("cannot convert its pictures (") + av_get_pix_fmt_name(format) + ")";
        return false;
    }
    const int matrix = p.colorspace == AVCOL_SPC_BT709                                            ? SWS_CS_ITU709
                       : p.colorspace == AVCOL_SPC_BT470BG || p.colorspace == AVCOL_SPC_SMPTE170M ? SWS_CS_ITU601
                       : p.colorspace == AVCOL_SPC_BT2020_NCL                                     ? SWS_CS_BT2020
                       : p.colorspace == AVCOL_SPC_FCC                                            ? SWS_CS_FCC
                       : p.colorspace == AVCOL_SPC_SMPTE240M                                      ? SWS_CS_SMPTE240M
                       : p.height >= 720                                                          ? SWS_CS_ITU709
                                                                                                  : SWS_CS_ITU601;
    const int full = p.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (matrix != d.ConverterMatrix || full != d.ConverterFull) {
        sws_setColorspaceDetails(d.Converter, sws_getCoefficients(matrix), full, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 0, 1 << 16, 1 << 16);
        d.ConverterMatrix = matrix;
        d.ConverterFull = full;
    }
    d.Rgb.resize(static_cast<size_t>(p.width) * p.height);
    uint8_t* const out[4] = {reinterpret_cast<uint8_t*>(d.Rgb.data()), nullptr, nullptr, nullptr};
    const int outPitch[4] = {p.width * 4, 0, 0, 0};
    sws_scale(d.Converter, p.data, p.linesize, 0, p.height, out, outPitch);
    Take(d.Rgb.data(), p.width, p.height, p.width, frame);
    return true;
}

// At the end of the stream: whether all of it that its container gives was
// decoded, and without a word of damage.
bool FrameSource::Finished(std::string& error) {
    const Decoder& d = *Video;
    const double decoded = d.HaveLast ? d.Start - d.From + End : 0;
    const double frameTime = d.DeclaredRate > 0 ? 1 / d.DeclaredRate : 0;
    const std::string reported = ReportedError();
    if (d.Expected > 0 && d.Expected - decoded > std::max(0.1, 2.5 * frameTime)) {
        error = "it ends " + d.At(End) + ": the rest is missing" + (reported.empty() ? "" : " (" + reported + ")");
    } else if (!reported.empty()) {
        error = "it is damaged " + d.At(End) + ": " + reported;
    } else if (d.Expected > 0 && decoded < d.Expected) {
        End += d.Expected - decoded;  // the last frame lasts to the end the container gives
    }
    return false;
}

void FrameSource::Take(const uint32_t* picture, int width, int height, int pitch, std::vector<uint32_t>& frame) {
    if (OutWidth == 0 || OutHeight == 0) {
        OutWidth = width;
        OutHeight = height;
    }
    if (!Scale) Scale = std::make_unique<Scaler>();
    Scale->Resize(width, height, OutWidth, OutHeight);
    frame.resize(static_cast<size_t>(OutWidth) * OutHeight);
    Scale->Draw(picture, pitch, frame.data());
}

bool MeasureFrames(FrameSource& source, FlashMeter& meter, double until, std::string& error,
                   const std::function<void(const uint32_t* frame, double seconds)>& each) {
    // The frames are read on this thread and measured on another, a few
    // held between the two.
    struct Held {
        std::vector<uint32_t> Frame;
        double Seconds = 0;
    };
    constexpr size_t MostHeld = 3;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Held> queued, spare;
    bool ended = false, crowded = false;
    double crowdedAt = 0;
    std::thread measurer([&] {
        for (;;) {
            Held held;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return ended || !queued.empty(); });
                if (queued.empty()) return;
                held = std::move(queued.front());
                queued.pop_front();
            }
            changed.notify_all();
            if (!meter.Add(held.Frame.data(), held.Seconds)) {
                std::lock_guard<std::mutex> hold(lock);
                crowded = true;
                crowdedAt = held.Seconds;
                changed.notify_all();
                return;
            }
            if (each) each(held.Frame.data(), held.Seconds);
            std::lock_guard<std::mutex> hold(lock);
            spare.push_back(std::move(held));
        }
    });
    error.clear();
    for (;;) {
        Held next;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return crowded || queued.size() < MostHeld; });
            if (crowded) break;
            if (!spare.empty()) {
                next = std::move(spare.front());
                spare.pop_front();
            }
        }
        if (!source.Next(next.Frame, next.Seconds, error) || next.Seconds >= until) break;
        {
            std::lock_guard<std::mutex> hold(lock);
            queued.push_back(std::move(next));
        }
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        ended = true;
    }
    changed.notify_all();
    measurer.join();
    if (crowded)
        error = "more than " + std::to_string(FlashMeter::MostWindowFrames) + " frames within one second, at " +
                SecondsText(crowdedAt);
    return error.empty();
}

}  // namespace Flash
