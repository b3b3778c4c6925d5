/*
 * Opens a clip with FFmpeg's libraries and turns its video frames into QImages. The internal
 * decode does the work for Decode, which keeps the frames it is handed, and for FrameAt, which
 * stops as soon as the time it wants has passed; Title reads the metadata without decoding. The
 * container's facts go into the Clip step by step, so what was read before a failure stays.
 * FFmpeg's objects are held by smart pointers, which free them on the early returns.
 */
#include "clipdecoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <memory>

namespace {

// FFmpeg's free functions take the pointer's address in order to null it; here that nulls the
// deleter's own parameter.
struct FormatCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

// A file name as FFmpeg takes it: the system's bytes, but UTF-8 on Windows, which it widens there.
QByteArray ffmpegName(const QString &fileName)
{
#ifdef Q_OS_WIN
    return fileName.toUtf8();
#else
    return QFile::encodeName(fileName);
#endif
}

QImage toImage(const AVFrame *frame, QSize size)
{
    SwsContext *sws = sws_getContext(
        frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), size.width(),
        size.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    // RGB32 keeps its pixels as 0xffRRGGBB words, which on a little-endian machine are the bytes
    // B, G, R, A that swscale writes.
    QImage image(size, QImage::Format_RGB32);
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return image;
}

// Hands each decoded frame of the file's video to visit, with its time from the stream's start
// in microseconds, until visit returns false. Fills in what the container says on the way.
void decode(const QString &fileName, ClipDecoder::Clip &clip,
            const std::function<bool(const AVFrame *, qint64)> &visit)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, ffmpegName(fileName).constData(), nullptr, nullptr) < 0)
        return;
    // Owned from here on and not before: a failed avformat_open_input frees the context itself.
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return;
    clip.streams = int(format->nb_streams);
    clip.packetSize = format->packet_size;
    clip.seconds = double(format->duration) / AV_TIME_BASE;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return;
    AVStream *stream = format->streams[index];
    clip.codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
    clip.size = QSize(stream->codecpar->width, stream->codecpar->height);
    clip.fps = av_q2d(av_guess_frame_rate(format.get(), stream, nullptr));
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!codec || !decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return;

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    bool draining = false;
    while (true) {
        if (!draining) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                draining = true;
                // A null packet tells the decoder that the input has ended, so that the loop below
                // gets the frames it still holds back.
                avcodec_send_packet(decoder.get(), nullptr);
            } else {
                // Packets of other streams, such as sound, are not decoded, but their data must be
                // released as well.
                if (packet->stream_index == index)
                    avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // With a time base of 1/1000, a start of 500 and a timestamp of 533, the frame is at
            // 33000 microseconds.
            const qint64 us = av_rescale_q(frame->best_effort_timestamp - start, stream->time_base,
                                           AVRational{1, 1000000});
            const bool more = visit(frame.get(), us);
            av_frame_unref(frame.get());
            if (!more)
                return;
        }
        if (draining)
            break;
    }
}

} // namespace

namespace ClipDecoder {

Clip Decode(const QString &fileName)
{
    Clip clip;
    decode(fileName, clip, [&clip](const AVFrame *frame, qint64) {
        clip.frames << toImage(frame, QSize(frame->width, frame->height));
        return true;
    });
    return clip;
}

QImage FrameAt(const QString &fileName, qint64 timeUs, QSize size)
{
    Clip clip;
    std::unique_ptr<AVFrame, FrameFreer> shown(av_frame_alloc());
    bool haveShown = false;
    decode(fileName, clip, [&](const AVFrame *frame, qint64 us) {
        // The millisecond of slack allows for rounded container times: for 33333 a frame stamped
        // 34000 still counts, as 34333 is the limit.
        if (us > timeUs + 1000)
            return false;
        av_frame_unref(shown.get());
        // Another reference to the frame's buffers, since decode drops its own after the visit;
        // the last one kept is converted at the end.
        haveShown = av_frame_ref(shown.get(), frame) == 0;
        return true;
    });
    return haveShown ? toImage(shown.get(), size) : QImage();
}

QString Title(const QString &fileName)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, ffmpegName(fileName).constData(), nullptr, nullptr) < 0)
        return QString();
    // Holds the address of format, which is what avformat_close_input takes; format is declared
    // first and so outlives it.
    const std::unique_ptr<AVFormatContext *, void (*)(AVFormatContext **)> closeFormat(
        &format, avformat_close_input);
    const AVDictionaryEntry *tag = av_dict_get(format->metadata, "title", nullptr, 0);
    return tag ? QString::fromUtf8(tag->value) : QStringLiteral("");
}

} // namespace ClipDecoder
