/*
 * Turns a run of equally sized images into a WMV1 stream inside an ASF file. The constructor sets
 * up muxer, codec, colour converter and output file and writes the header; addFrame() then runs
 * once per picture, and finish() comes last. Each picture is converted into one reused frame and
 * sent to the codec, drain() passes the finished packets to the muxer, and the muxer's bytes reach
 * the ReplacingFile through writeOut() and seekOut(). FFmpeg error codes go through check(), which
 * turns them into exceptions.
 */
#include "clipencoder.h"

#include "exception.h"
#include "filewriter.h"
#include "replacingfile.h"

#include <QFile>

#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// FFmpeg 7 hands over the bytes to write as const.
#if LIBAVFORMAT_VERSION_MAJOR < 61
using WrittenBytes = uint8_t *;
#else
using WrittenBytes = const uint8_t *;
#endif

// The muxer writes through its own buffer of this size, as it would into a file it opened.
constexpr int kIoBufferSize = 32768;

} // namespace

// Holds all that one encoding owns. Its address is handed to the muxer's I/O callbacks, so it must
// not move while the format context lives; the unique_ptr in ClipEncoder keeps it in place.
struct ClipEncoder::State
{
    QString fileName;
    // The muxer writes into it and goes back to fill in the header; finish() puts it in place.
    std::optional<ReplacingFile> out;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    // Belongs to format and is freed with it, so the destructor leaves it alone.
    AVStream *stream = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    QSize size;
    // The picture whose converted pixels are still in frame; null until the first one.
    QImage lastImage;
    int64_t nextPts = 0;

    // Also runs when the constructor throws halfway, so each pointer may still be null; the FFmpeg
    // free functions used here accept that. The I/O buffer is freed through pb because libavformat
    // may have replaced the one first given, and avio_context_free() does not free it.
    ~State()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                av_freep(&format->pb->buffer);
            avio_context_free(&format->pb);
            avformat_free_context(format);
        }
    }

    [[noreturn]] void failed(const char *what, const QString &cause) const
    {
        throw Exception(
            QStringLiteral("%1: %2 failed: %3").arg(fileName, QLatin1StringView(what), cause));
    }

    // The system's words, or the writer's own refusal in words.
    QString writeCause() const
    {
        // Needs out to be set, which check() tests before calling this.
        const WriteFailure &failure = out->failure();
        return failure.cause.isEmpty() ? FileWriteError(out->targetPath(), failure).englishMessage()
                                       : failure.cause;
    }

    // A write that failed is told by the file, which knows its cause.
    void check(int result, const char *what) const
    {
        if (result < 0)
            failed(what, out && out->failed() ? writeCause() : avError(result));
    }

    // For failures that come without an FFmpeg code.
    [[noreturn]] void fail(const char *what) const
    {
        throw Exception(QStringLiteral("%1: %2").arg(fileName, QLatin1StringView(what)));
    }

    // Moves every packet the encoder has ready into the file.
    void drain()
    {
        while (true) {
            // EAGAIN means the codec wants another frame first, EOF that it has been flushed and
            // is empty. Both end the loop normally.
            const int result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            check(result, "encoding a frame");
            if (packet->duration == 0)
                packet->duration = 1;
            // The codec counts in frames, while the muxer may have chosen another time base when
            // it wrote the header. With 1/30 s and 1/1000 s, timestamp 15 becomes 500. The
            // duration is set beforehand so that it is scaled too.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The call takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            check(av_interleaved_write_frame(format, packet), "writing a packet");
        }
    }

    static int writeOut(void *opaque, WrittenBytes bytes, int size)
    {
        // FFmpeg expects the number of bytes taken or a negative code. EIO only signals the
        // failure; check() gets the real cause from the file.
        ReplacingFile &file = *static_cast<State *>(opaque)->out;
        return file.write(QByteArrayView(bytes, size)) ? size : AVERROR(EIO);
    }

    static int64_t seekOut(void *opaque, int64_t offset, int whence)
    {
        // AVSEEK_SIZE asks for the length and moves nothing. The other cases work out an absolute
        // position: SEEK_END with -10 in a file of 100 bytes goes to 90.
        ReplacingFile &file = *static_cast<State *>(opaque)->out;
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return file.size();
        case SEEK_CUR:
            offset += file.pos();
            break;
        case SEEK_END:
            offset += file.size();
            break;
        case SEEK_SET:
            break;
        default:
            return AVERROR(EINVAL);
        }
        return file.seek(offset) ? offset : AVERROR(EIO);
    }
};

ClipEncoder::ClipEncoder(const QString &fileName, QSize size, int fps, const QString &title)
    : ClipEncoder(fileName, size, fps, title, Settings())
{
}

ClipEncoder::ClipEncoder(const QString &fileName, QSize size, int fps, const QString &title,
                         Settings settings)
    : m_state(std::make_unique<State>())
{
    State &s = *m_state;
    s.fileName = fileName;
    s.size = size;

    // The format is named outright, so the file's extension does not decide it.
    s.check(avformat_alloc_output_context2(&s.format, nullptr, "asf",
                                           QFile::encodeName(fileName).constData()),
            "setting up the ASF muxer");
    s.format->flags |= AVFMT_FLAG_BITEXACT;
    if (!title.isEmpty())
        s.check(av_dict_set(&s.format->metadata, "title", title.toUtf8().constData(), 0),
                "setting the title");

    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_WMV1);
    if (!encoder)
        s.fail("this FFmpeg has no WMV1 encoder");
    s.codec = avcodec_alloc_context3(encoder);
    if (!s.codec)
        s.fail("out of memory");
    s.codec->width = size.width();
    s.codec->height = size.height();
    s.codec->sample_aspect_ratio = {1, 1};
    // One tick is one frame, which lets addFrame() use a plain counter as timestamp.
    s.codec->time_base = {1, fps};
    s.codec->framerate = {fps, 1};
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s.codec->gop_size = settings.gopSize;
    s.codec->max_b_frames = 0;
    // A fixed quantiser: every clip gets the same picture quality, whatever its motion.
    s.codec->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    // FFmpeg takes the quality in lambda units, so the quantiser is multiplied by FF_QP2LAMBDA.
    s.codec->global_quality = settings.qscale * FF_QP2LAMBDA;
    // Has to be set before avcodec_open2(), which reads the flags.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    s.check(avcodec_open2(s.codec, encoder, nullptr), "opening the WMV1 encoder");

    s.stream = avformat_new_stream(s.format, nullptr);
    if (!s.stream)
        s.fail("out of memory");
    s.check(avcodec_parameters_from_context(s.stream->codecpar, s.codec),
            "describing the video stream");
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = s.codec->framerate;

    // Source and target sizes are equal, so only the colour format changes.
    s.scaler =
        sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(), size.height(),
                       AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr,
                       nullptr, nullptr);
    if (!s.scaler)
        s.fail("cannot convert RGB to YUV 4:2:0");
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.packet)
        s.fail("out of memory");
    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = size.width();
    s.frame->height = size.height();
    s.check(av_frame_get_buffer(s.frame, 0), "allocating a frame");

    // Opened once the codec is ready; until here out is empty and check() reports FFmpeg's own
    // words.
    s.out.emplace(fileName);
    if (s.out->failed())
        s.failed("creating the file", s.writeCause());
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    if (!buffer)
        s.fail("out of memory");
    s.format->pb = avio_alloc_context(buffer, kIoBufferSize, 1, &s, nullptr, &State::writeOut,
                                      &State::seekOut);
    // Without a context nothing else owns the buffer yet, so it is freed here before throwing.
    if (!s.format->pb) {
        av_free(buffer);
        s.fail("out of memory");
    }
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    // avformat_write_header() removes the options it used, so one left over means the packet size
    // had no effect. The dictionary is freed before either check can throw.
    av_dict_set_int(&options, "packet_size", kPacketSize, 0);
    const int result = avformat_write_header(s.format, &options);
    const bool unused = av_dict_count(options) > 0;
    av_dict_free(&options);
    s.check(result, "writing the ASF header");
    if (unused)
        s.fail("the ASF muxer ignored the packet size");
}

ClipEncoder::~ClipEncoder() = default;

void ClipEncoder::addFrame(const QImage &image)
{
    State &s = *m_state;
    if (image.size() != s.size)
        s.fail("a frame of the wrong size");
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Keeps the frame's content, copying it if the encoder still holds it.
    s.check(av_frame_make_writable(s.frame), "reusing a frame");
    // Most frames repeat the one before (lead-in, pauses, the end): skip converting those.
    if (rgb != s.lastImage) {
        const uint8_t *source[] = {rgb.constBits()};
        const int stride[] = {int(rgb.bytesPerLine())};
        sws_scale(s.scaler, source, stride, 0, rgb.height(), s.frame->data, s.frame->linesize);
        s.lastImage = rgb;
    }
    // Counts repeated pictures too, so each keeps its place in time: at 30 fps, timestamp 45 is
    // shown at 1.5 s.
    s.frame->pts = s.nextPts++;
    s.frame->quality = s.codec->global_quality;
    s.check(avcodec_send_frame(s.codec, s.frame), "encoding a frame");
    s.drain();
}

void ClipEncoder::finish()
{
    State &s = *m_state;
    // A null frame tells the codec that no more will come, so addFrame() cannot be used
    // afterwards.
    s.check(avcodec_send_frame(s.codec, nullptr), "flushing the encoder");
    s.drain();
    s.check(av_write_trailer(s.format), "writing the index");
    // Pushes out what is left in the I/O buffer. avio_flush() returns nothing, so the error is
    // read from the context, and that must happen before the commit.
    avio_flush(s.format->pb);
    s.check(s.format->pb->error, "writing the file");
    // Renamed over the old file in one step: there is never a moment without a whole clip there.
    if (!s.out->commit())
        s.failed("putting the file in place", s.writeCause());
}
