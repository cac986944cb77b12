/*
 * Probes video files through the FFmpeg libraries. Each public call builds its own VideoFile,
 * which reads only the bytes of its QFile through a custom I/O context, refuses every nested open,
 * accepts only whitelisted containers and stops reading once a deadline passes. The decoder for
 * the first video stream that is not a cover picture opens on the first frame request and stays
 * open for later requests. frameAt seeks back to the key frame before the wanted second and
 * decodes up to the first frame at or after it. toImage then converts that frame to RGB32,
 * corrects its pixel aspect and turns it upright.
 */
#include "media/MultimediaLib.h"

#include <QFile>
#include <QFileInfo>
#include <QTransform>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include "platform/SvCommon.h"

namespace {

/* Container formats a phone or a messenger records video in. Anything else
 * (images, playlists, concatenation scripts, text shown as video) is
 * refused before a single frame is decoded. */
constexpr const char *kVideoContainers = "mov,matroska,webm,avi,flv,mpeg,mpegts,asf,ogg";
// Size of the read buffer given to the I/O context; it is allocated with av_malloc because the
// library owns it through io_->buffer afterwards.
constexpr int kIoBufferSize = 64 * 1024;
/* Packets read after a seek before giving up on one time (long gaps
 * between key frames at 60 frames a second stay well inside). */
constexpr int kMaxPacketsPerFrame = 4096;
/* The largest frame decoded: 8192 x 8192 pixels. */
constexpr int64_t kMaxPixels = 8192LL * 8192;
/* Every open and every frame has this long before reading is cut off, so
 * a file built to make the demuxer loop cannot stall a thumbnail runner. */
constexpr std::chrono::seconds kTimeLimit(20);

// call_once applies the quiet log level a single time, even when several threads construct
// VideoFile together.
void silenceLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The av_*_free functions take the address of the pointer, so each deleter clears its own local
// copy.
struct PacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

/* One open video file: its demuxer, reading only from the file itself, and
 * a decoder for its main video stream, opened on first use. */
class VideoFile {
public:
    explicit VideoFile(const QString &path);
    ~VideoFile();
    VideoFile(const VideoFile &) = delete;
    VideoFile &operator=(const VideoFile &) = delete;

    // format_ is set only after both the open and the stream-info read succeed, so a half-opened
    // file reports false.
    bool isOpen() const { return format_ != nullptr; }
    uint64_t durationSeconds() const;
    QImage frameAt(int64_t seconds);

private:
    static int readBytes(void *opaque, uint8_t *buffer, int size);
    static int64_t seekBytes(void *opaque, int64_t offset, int whence);
    static int interrupted(void *opaque);
    static int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **);

    // Each open and each frameAt call restarts the clock, so the limit bounds one operation, not
    // the object's whole life.
    void startClock() { deadline_ = std::chrono::steady_clock::now() + kTimeLimit; }
    bool pastDeadline() const { return std::chrono::steady_clock::now() > deadline_; }
    bool openDecoder();
    int64_t durationMicroseconds() const;
    QImage toImage(const AVFrame *frame) const;

    QFile file_;
    std::chrono::steady_clock::time_point deadline_;
    AVIOContext *io_ = nullptr;
    AVFormatContext *format_ = nullptr;
    AVCodecContext *codec_ = nullptr;
    // Index of the chosen video stream; it stays -1 until openDecoder finds one.
    int stream_ = -1;
    // Raised while the decoder is being opened and cleared only on success, so a failed open is
    // not retried on later frame requests.
    bool decoderFailed_ = false;
};

VideoFile::VideoFile(const QString &path)
    : file_(path)
{
    silenceLibraryLog();
    // Started before the open, so avformat_open_input and avformat_find_stream_info are both
    // bounded through readBytes and interrupted.
    startClock();
    /* Only regular files: a FIFO would block the open, a folder has no bytes. */
    if (!QFileInfo(path).isFile() || !file_.open(QIODevice::ReadOnly))
        return;
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    if (!buffer)
        return;
    // A write flag of 0 and no write callback make the context read-only; passing this as opaque
    // lets the static callbacks reach file_ and deadline_.
    io_ = avio_alloc_context(buffer, kIoBufferSize, 0, this, readBytes, nullptr, seekBytes);
    if (!io_) {
        av_free(buffer);
        return;
    }
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return;
    format->pb = io_;
    // Any attempt by a demuxer to open another file or URL goes through this hook and fails with
    // EPERM.
    format->io_open = refuseNestedOpen;
    // Lets blocking loops inside the library check the deadline even while they are not reading.
    format->interrupt_callback = {interrupted, this};
    AVDictionary *options = nullptr;
    // With format_whitelist the open fails for any container outside kVideoContainers, whatever
    // the format probe guesses.
    av_dict_set(&options, "format_whitelist", kVideoContainers, 0);
    /* The name only helps the format guess; the bytes come from io_. */
    int opened = avformat_open_input(&format, path.toUtf8().constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return; /* the context was freed by the failed open */
    // Reads packets to fill in codec parameters and durations; on failure the context is closed
    // and format_ stays null.
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return;
    }
    format_ = format;
}

// These free functions accept null pointers, so a partly built object is released too; the buffer
// is freed through io_->buffer because the library may have replaced the one handed in.
VideoFile::~VideoFile()
{
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int VideoFile::readBytes(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<VideoFile *>(opaque);
    if (self->pastDeadline())
        return AVERROR_EXIT;
    // A read of 0 bytes is reported as AVERROR_EOF, the end-of-file signal the I/O layer expects;
    // past the deadline AVERROR_EXIT ends the read.
    qint64 got = self->file_.read(reinterpret_cast<char *>(buffer), size);
    if (got < 0)
        return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

int64_t VideoFile::seekBytes(void *opaque, int64_t offset, int whence)
{
    auto *self = static_cast<VideoFile *>(opaque);
    QFile &file = self->file_;
    // AVSEEK_FORCE is masked off because a local file can always seek. AVSEEK_SIZE returns the
    // size without moving. Example: SEEK_END with offset -100 on a 1000-byte file moves to 900 and
    // returns 900.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return file.size();
    case SEEK_SET: break;
    case SEEK_CUR: offset += file.pos(); break;
    case SEEK_END: offset += file.size(); break;
    default: return AVERROR(EINVAL);
    }
    if (offset < 0 || !file.seek(offset))
        return AVERROR(EIO);
    return offset;
}

int VideoFile::interrupted(void *opaque)
{
    // A nonzero result makes the library abort the blocking operation; it uses the same deadline
    // as readBytes.
    return static_cast<VideoFile *>(opaque)->pastDeadline() ? 1 : 0;
}

/* Playlists, manifests and reference movies name other files or network
 * addresses; none of them is followed. */
int VideoFile::refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

int64_t VideoFile::durationMicroseconds() const
{
    // The container duration is preferred. When it is unknown or not positive, the longest stream
    // duration is used, in microseconds. Example: 90000 ticks at time base 1/90000 give 1000000,
    // one second; 0 when nothing is known.
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        return format_->duration;
    int64_t longest = 0;
    for (unsigned i = 0; i < format_->nb_streams; i++) {
        const AVStream *stream = format_->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max(longest, av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q));
    }
    return longest;
}

uint64_t VideoFile::durationSeconds() const
{
    // Truncated to whole seconds: 2999999 microseconds give 2.
    return isOpen() ? static_cast<uint64_t>(durationMicroseconds() / AV_TIME_BASE) : 0;
}

bool VideoFile::openDecoder()
{
    if (codec_)
        return true;
    if (decoderFailed_)
        return false;
    // Raised before any attempt, so every early return below leaves it set.
    decoderFailed_ = true;
    for (unsigned i = 0; i < format_->nb_streams && stream_ < 0; i++) {
        const AVStream *stream = format_->streams[i];
        /* A cover picture is not the video. */
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            stream_ = static_cast<int>(i);
    }
    if (stream_ < 0)
        return false;
    const AVCodecParameters *parameters = format_->streams[stream_]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return false;
    AVCodecContext *codec = avcodec_alloc_context3(decoder);
    if (!codec)
        return false;
    codec->thread_count = 1; /* several thumbnail runners share two cores */
    // The decoder refuses frames larger than kMaxPixels.
    codec->max_pixels = kMaxPixels;
    if (avcodec_parameters_to_context(codec, parameters) < 0 || avcodec_open2(codec, decoder, nullptr) < 0) {
        avcodec_free_context(&codec);
        return false;
    }
    codec_ = codec;
    decoderFailed_ = false;
    return true;
}

QImage VideoFile::frameAt(int64_t seconds)
{
    if (!isOpen() || seconds < 0 || !openDecoder())
        return {};
    int64_t length = durationMicroseconds();
    // Example: a length of 10000000 microseconds allows seconds 0 to 9, since (10000000 - 1) /
    // 1000000 is 9, so asking for 10 gives null at once; a length of 0 skips this check.
    if (length > 0 && seconds > (length - 1) / AV_TIME_BASE)
        return {}; /* no frame starts this late: no need to read */
    startClock();
    const AVStream *stream = format_->streams[stream_];
    int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // The wanted time in the stream's own ticks, counted from its start. Example: start 0, time
    // base 1/30000 and 5 seconds give 150000.
    int64_t target = start + av_rescale_q(seconds, AVRational{1, 1}, stream->time_base);
    // The backward flag lands on the key frame at or before target, so decoding from there reaches
    // the target frame.
    if (av_seek_frame(format_, stream_, target, AVSEEK_FLAG_BACKWARD) < 0)
        return {};
    // Drops frames buffered before the seek, which would otherwise come out first with old
    // timestamps.
    avcodec_flush_buffers(codec_);

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame)
        return {};
    // Bounded both by the packet count and by the deadline. At end of input a null packet is sent,
    // which drains the decoder so its last frames can still be received.
    for (int read = 0; read < kMaxPacketsPerFrame && !pastDeadline(); read++) {
        bool atEnd = av_read_frame(format_, packet.get()) < 0;
        if (!atEnd && packet->stream_index != stream_) {
            av_packet_unref(packet.get());
            continue;
        }
        /* A damaged packet is skipped; the decoder goes on with the next. */
        avcodec_send_packet(codec_, atEnd ? nullptr : packet.get());
        av_packet_unref(packet.get());
        // Frames before target are dropped; the first frame at or after target, or one without a
        // timestamp, is returned.
        while (avcodec_receive_frame(codec_, frame.get()) == 0) {
            int64_t time = frame->best_effort_timestamp;
            if (time == AV_NOPTS_VALUE || time >= target)
                return toImage(frame.get());
            av_frame_unref(frame.get());
        }
        if (atEnd)
            break;
    }
    return {};
}

/* Quarter turns clockwise that show the stored picture upright. */
int uprightQuarterTurns(const AVStream *stream)
{
    // The display matrix tells how the picture must be turned; av_display_rotation_get reports
    // that angle counterclockwise, hence the minus.
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    double clockwise = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(clockwise))
        return 0;
    // Example: clockwise -90 gives lround(-1) % 4 = -1, which becomes 3; 450 gives 5 % 4 = 1.
    long turns = std::lround(clockwise / 90.0) % 4;
    return static_cast<int>(turns < 0 ? turns + 4 : turns);
}

QImage VideoFile::toImage(const AVFrame *frame) const
{
    int width = frame->width, height = frame->height;
    if (width <= 0 || height <= 0 || frame->format < 0)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Source and target sizes are equal, so the scaler only converts the pixel format, writing
    // straight into the image bits; it is created and freed for each frame.
    SwsContext *scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                                        AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return {};
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    int rows = sws_scale(scaler, frame->data, frame->linesize, 0, height, planes, strides);
    sws_freeContext(scaler);
    if (rows != height)
        return {};

    const AVStream *stream = format_->streams[stream_];
    // The frame's sample aspect ratio, or the stream's when the frame has none, stretches the
    // width to square pixels. Example: 720x576 at 16:15 becomes 768x576; results below 1 or above
    // four times the width are ignored.
    AVRational aspect = frame->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = stream->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) {
        double shown = static_cast<double>(width) * aspect.num / aspect.den;
        if (shown >= 1 && shown <= 4.0 * width)
            image = image.scaled(static_cast<int>(std::lround(shown)), height, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    }
    // Applied after the aspect correction, because the aspect ratio refers to the stored rows.
    if (int turns = uprightQuarterTurns(stream))
        image = image.transformed(QTransform().rotate(90.0 * turns));
    return image;
}

} // namespace

QImage MultimediaLib::frameAtTime(const QString &path, int64_t seconds)
{
    VideoFile video(path);
    return video.frameAt(seconds);
}

uint64_t MultimediaLib::durationFromVideo(const QString &path)
{
    return VideoFile(path).durationSeconds();
}

QImage MultimediaLib::thumbImageFromVideo(const QString &path)
{
    VideoFile video(path);
    if (!video.isOpen())
        return {};
    QImage last;
    // Every time uses the same open file. Times past the end return null without reading: a
    // 25-second video decodes only at 20, 10 and 0.
    for (int seconds = 100; seconds >= 0; seconds -= 10) {
        QImage frame = video.frameAt(seconds);
        if (frame.isNull())
            continue;
        last = frame;
        // Stops at the first SvColorOther frame; otherwise last ends as the decoded frame nearest
        // the start.
        if (SvCommon::colorTypeOfImage(frame) == SvColorOther)
            break;
    }
    return last;
}
