#include "capture/video_writer.h"

#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace Capture {

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i) {
        const char c = text[text.size() - end.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[i]) return false;
    }
    return true;
}

// The libraries' messages are not printed: the last error is kept, to say
// why a step failed.
std::mutex LastMessageLock;
std::string LastMessage;

void KeepMessage(void*, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) return;
    char line[512];
    vsnprintf(line, sizeof line, format, arguments);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::lock_guard<std::mutex> hold(LastMessageLock);
    LastMessage = text;
}

std::string Reason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    std::lock_guard<std::mutex> hold(LastMessageLock);
    return LastMessage.empty() ? std::string(text) : std::string(text) + " (" + LastMessage + ")";
}

// The file, written and read through its descriptor at a position of our
// own, with pwrite and pread: libavformat seeks back to fill in sizes, and
// reads an MP4 back to move its index to the front.
struct FileAt {
    int Fd;
    int64_t Position = 0;
    int Fault = 0;  // the first write's errno
};

int WriteAt(void* opaque, uint8_t* data, int size) {
    FileAt& file = *static_cast<FileAt*>(opaque);
    for (int done = 0; done < size;) {
        const ssize_t n = pwrite(file.Fd, data + done, static_cast<size_t>(size - done), file.Position);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (file.Fault == 0) file.Fault = n < 0 ? errno : ENOSPC;
            return AVERROR(file.Fault);
        }
        done += static_cast<int>(n);
        file.Position += n;
    }
    return size;
}

int ReadAt(void* opaque, uint8_t* data, int size) {
    FileAt& file = *static_cast<FileAt*>(opaque);
    const ssize_t n = pread(file.Fd, data, static_cast<size_t>(size), file.Position);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    file.Position += n;
    return static_cast<int>(n);
}

int64_t SeekTo(void* opaque, int64_t offset, int whence) {
    FileAt& file = *static_cast<FileAt*>(opaque);
    struct stat status;
    if ((whence & AVSEEK_SIZE) != 0 || whence == SEEK_END) {
        if (fstat(file.Fd, &status) != 0) return AVERROR(errno);
        if ((whence & AVSEEK_SIZE) != 0) return status.st_size;
        return file.Position = status.st_size + offset;
    }
    if (whence == SEEK_CUR) offset += file.Position;
    else if (whence != SEEK_SET) return AVERROR(EINVAL);
    if (offset < 0) return AVERROR(EINVAL);
    return file.Position = offset;
}

constexpr int IoBufferBytes = 1 << 16;

AVIOContext* OpenAt(int fd, bool write) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(IoBufferBytes));
    if (buffer == nullptr) return nullptr;
    AVIOContext* io = avio_alloc_context(buffer, IoBufferBytes, write ? 1 : 0, new FileAt{fd}, ReadAt,
                                         write ? WriteAt : nullptr, SeekTo);
    if (io == nullptr) av_free(buffer);
    return io;
}

void CloseAt(AVIOContext*& io) {
    if (io == nullptr) return;
    delete static_cast<FileAt*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// The second pass of an MP4's faststart opens the file again to read it.
int OpenAgain(AVFormatContext* format, AVIOContext** io, const char*, int flags, AVDictionary**) {
    if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EINVAL);
    *io = OpenAt(static_cast<FileAt*>(format->pb->opaque)->Fd, false);
    return *io != nullptr ? 0 : AVERROR(ENOMEM);
}

int CloseAgain(AVFormatContext*, AVIOContext* io) {
    CloseAt(io);
    return 0;
}

std::string Number(int value) { return std::to_string(value); }

}  // namespace

std::optional<VideoContainer> ContainerFor(std::string_view path) {
    if (EndsWith(path, ".webm")) return VideoContainer{"webm", true, false, VideoCodec::Vp9};
    if (EndsWith(path, ".mp4")) return VideoContainer{"mp4", false, true, VideoCodec::H264};
    if (EndsWith(path, ".mkv")) return VideoContainer{"matroska", true, true, VideoCodec::Vp9};
    return std::nullopt;
}

std::optional<VideoCodec> CodecNamed(std::string_view name) {
    if (name == "vp9") return VideoCodec::Vp9;
    if (name == "h264") return VideoCodec::H264;
    return std::nullopt;
}

const char* NameOf(VideoCodec codec) { return codec == VideoCodec::Vp9 ? "vp9" : "h264"; }

// Chosen by measurement (measure/video-quality.sh, docs/tools.md): the
// highest at which the faint steps between the dark bars' columns and the
// title's letters stay as sharp as in a lossless encoding at 1280x960 (VP9
// about 45 dB from it, H.264 about 40 dB, both within 1/255 on average);
// above them the steps blur, below them the files grow for no visible gain.
int UsualCrf(VideoCodec codec) { return codec == VideoCodec::Vp9 ? 28 : 20; }
int MostCrf(VideoCodec codec) { return codec == VideoCodec::Vp9 ? 63 : 51; }

struct VideoWriter::Encoder {
    AVFormatContext* Format = nullptr;
    AVCodecContext* Context = nullptr;
    AVStream* Stream = nullptr;
    SwsContext* Converter = nullptr;
    AVFrame* Picture = nullptr;
    AVPacket* Packet = nullptr;
    AVIOContext* Io = nullptr;
    int64_t Next = 0;  // the next frame's number

    ~Encoder() {
        av_packet_free(&Packet);
        av_frame_free(&Picture);
        sws_freeContext(Converter);
        avcodec_free_context(&Context);
        if (Format != nullptr) avformat_free_context(Format);
        CloseAt(Io);
    }

    // Packets the encoder has ready, into the file; false, with the reason,
    // on a fault.
    bool Drain(std::string& error) {
        for (;;) {
            int got = avcodec_receive_packet(Context, Packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) {
                error = "cannot encode: " + Reason(got);
                return false;
            }
            av_packet_rescale_ts(Packet, Context->time_base, Stream->time_base);
            Packet->stream_index = Stream->index;
            got = av_interleaved_write_frame(Format, Packet);
            if (got < 0) {
                const int fault = static_cast<FileAt*>(Io->opaque)->Fault;
                error = fault != 0 ? strerror(fault) : "cannot write the video: " + Reason(got);
                return false;
            }
        }
    }
};

VideoWriter::VideoWriter(const VideoSettings& settings, int fd) : Settings(settings), Fd(fd) {
    if (Settings.Crf < 0) Settings.Crf = UsualCrf(Settings.Codec);
}

VideoWriter::~VideoWriter() {
    std::string error;
    Finish(error);
    delete Codec;
}

bool VideoWriter::Start(std::string& error) {
    av_log_set_callback(KeepMessage);
    const VideoSettings& s = Settings;
    Codec = new Encoder;
    Encoder& e = *Codec;
    const char* const encoderName = s.Codec == VideoCodec::Vp9 ? "libvpx-vp9" : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (encoder == nullptr) {
        error = std::string("this FFmpeg has no ") + encoderName + " encoder";
        return false;
    }
    int got = avformat_alloc_output_context2(&e.Format, nullptr, s.Muxer, nullptr);
    if (got < 0) {
        error = "cannot make a " + std::string(s.Muxer) + " file: " + Reason(got);
        return false;
    }
    e.Io = OpenAt(Fd, true);
    e.Context = avcodec_alloc_context3(encoder);
    e.Stream = avformat_new_stream(e.Format, nullptr);
    e.Picture = av_frame_alloc();
    e.Packet = av_packet_alloc();
    if (e.Io == nullptr || e.Context == nullptr || e.Stream == nullptr || e.Picture == nullptr || e.Packet == nullptr) {
        error = strerror(ENOMEM);
        return false;
    }
    e.Format->pb = e.Io;
    e.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    e.Format->io_open = OpenAgain;
    e.Format->io_close2 = CloseAgain;

    AVCodecContext& c = *e.Context;
    c.width = s.Width;
    c.height = s.Height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.time_base = {1, s.FramesPerSecond};
    c.framerate = {s.FramesPerSecond, 1};
    c.gop_size = 2 * s.FramesPerSecond;  // a key frame every two seconds, to seek to
    c.thread_count = s.Threads;
    c.color_range = AVCOL_RANGE_MPEG;
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_BT709;
    c.colorspace = AVCOL_SPC_BT709;
    c.chroma_sample_location = AVCHROMA_LOC_LEFT;
    if ((e.Format->oformat->flags & AVFMT_GLOBALHEADER) != 0) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "crf", Number(s.Crf).c_str(), 0);
    if (s.Codec == VideoCodec::Vp9) {
        // Constant quality (no bit rate to hold), rows and tile columns
        // encoded on the threads at once. The real-time deadline at its
        // fastest is what keeps up with 60 frames a second of 1280x960 on
        // four cores (the "good" one at its fastest makes 0.4 times real
        // time); at the CRF below it looks the same.
        c.bit_rate = 0;
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "tile-columns", s.Width >= 1024 ? "2" : s.Width >= 512 ? "1" : "0", 0);
        av_dict_set(&options, "lag-in-frames", "16", 0);
    } else {
        // The slower presets make files a few per cent smaller at two to
        // three times the time.
        av_dict_set(&options, "preset", "veryfast", 0);
    }
    // The encoder's threads are made here (or at its first frame, on the
    // writer's thread): they, too, must leave the signals to the program's.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    got = avcodec_open2(e.Context, encoder, &options);
    av_dict_free(&options);
    if (got < 0) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        error = std::string("cannot open the ") + encoderName + " encoder: " + Reason(got);
        return false;
    }
    avcodec_parameters_from_context(e.Stream->codecpar, e.Context);
    e.Stream->time_base = c.time_base;
    e.Stream->avg_frame_rate = c.framerate;
    e.Stream->r_frame_rate = c.framerate;

    if (!s.Note.empty()) {
        av_dict_set(&e.Format->metadata, "comment", s.Note.c_str(), 0);
        av_dict_set(&e.Format->metadata, "description", s.Note.c_str(), 0);
    }
    AVDictionary* muxing = nullptr;
    if (std::string_view(s.Muxer) == "mp4") av_dict_set(&muxing, "movflags", "+faststart", 0);
    got = avformat_write_header(e.Format, &muxing);
    av_dict_free(&muxing);
    if (got < 0) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        const int fault = static_cast<FileAt*>(e.Io->opaque)->Fault;
        error = fault != 0 ? strerror(fault) : "cannot write the video: " + Reason(got);
        return false;
    }

    e.Converter = sws_getContext(s.Width, s.Height, AV_PIX_FMT_RGB32, s.Width, s.Height, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    e.Picture->format = c.pix_fmt;
    e.Picture->width = s.Width;
    e.Picture->height = s.Height;
    // sRGB's primaries are BT.709's: the pictures' full-range RGB becomes
    // BT.709's Y'CbCr in limited range (16 to 235, 240 for the colours).
    const int* const bt709 = sws_getCoefficients(SWS_CS_ITU709);
    if (e.Converter == nullptr || av_frame_get_buffer(e.Picture, 0) < 0 ||
        sws_setColorspaceDetails(e.Converter, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        error = "cannot convert the pictures to yuv420p";
        return false;
    }

    // A picture converted while the next is filled and one waits.
    Buffers.resize(3);
    for (size_t i = 0; i < Buffers.size(); ++i) {
        Buffers[i].resize(static_cast<size_t>(s.Width) * static_cast<size_t>(s.Height));
        Free.push_back(static_cast<int>(i));
    }
    Thread = std::thread(&VideoWriter::Encode, this);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

uint32_t* VideoWriter::NextBuffer() {
    std::unique_lock<std::mutex> hold(Lock);
    Freed.wait(hold, [this] { return Failed || !Free.empty(); });
    if (Failed) return nullptr;
    Filling = Free.front();
    Free.pop_front();
    return Buffers[static_cast<size_t>(Filling)].data();
}

void VideoWriter::Submit() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Queued.push_back(Filling);
        Filling = -1;
    }
    ++Count;
    Work.notify_one();
}

bool VideoWriter::Fail(const std::string& reason) {
    std::lock_guard<std::mutex> hold(Lock);
    if (!Failed) FailedReason = reason;
    Failed = true;
    Freed.notify_all();
    return false;
}

void VideoWriter::Encode() {
    Encoder& e = *Codec;
    std::string error;
    for (;;) {
        int slot;
        {
            std::unique_lock<std::mutex> hold(Lock);
            Work.wait(hold, [this] { return Stopping || !Queued.empty(); });
            if (Queued.empty()) break;
            slot = Queued.front();
            Queued.pop_front();
        }
        bool good = av_frame_make_writable(e.Picture) >= 0;
        if (good) {
            const uint8_t* const rows[] = {reinterpret_cast<const uint8_t*>(Buffers[static_cast<size_t>(slot)].data())};
            const int pitch[] = {Settings.Width * 4};
            sws_scale(e.Converter, rows, pitch, 0, Settings.Height, e.Picture->data, e.Picture->linesize);
            e.Picture->pts = e.Next++;
        }
        {
            std::lock_guard<std::mutex> hold(Lock);
            Free.push_back(slot);
        }
        Freed.notify_one();
        if (!good) return (void)Fail(strerror(ENOMEM));
        const int got = avcodec_send_frame(e.Context, e.Picture);
        if (got < 0) return (void)Fail("cannot encode: " + Reason(got));
        if (!e.Drain(error)) return (void)Fail(error);
    }
    // The end of the stream: what the encoder holds back, then the index.
    int got = avcodec_send_frame(e.Context, nullptr);
    if (got < 0) return (void)Fail("cannot encode: " + Reason(got));
    if (!e.Drain(error)) return (void)Fail(error);
    got = av_write_trailer(e.Format);
    if (got >= 0) avio_flush(e.Io);
    const int fault = static_cast<FileAt*>(e.Io->opaque)->Fault;
    if (fault != 0) return (void)Fail(strerror(fault));
    if (got < 0) return (void)Fail("cannot finish the video: " + Reason(got));
}

bool VideoWriter::Finish(std::string& error) {
    if (!Finished && Thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Stopping = true;
        }
        Work.notify_all();
        Thread.join();
    }
    Finished = true;
    std::lock_guard<std::mutex> hold(Lock);
    if (Failed) error = FailedReason;
    return !Failed;
}

}  // namespace Capture
