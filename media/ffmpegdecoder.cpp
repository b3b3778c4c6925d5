// The decoding engine on FFmpeg's libraries, built as a module of its own: libavformat demuxes
// the clip file, read through the descriptor the player hands over, libavcodec decodes its video
// stream and libswscale converts each frame straight to the display size, colour conversion and
// scaling in one pass.
#include "descriptor.h"
#include "videodecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cctype>
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr AVRational kMicroseconds{1, 1000000};

class FfmpegDecoder final : public VideoDecoder
{
public:
    FfmpegDecoder() = default;
    FfmpegDecoder(const FfmpegDecoder &) = delete;
    FfmpegDecoder &operator=(const FfmpegDecoder &) = delete;
    ~FfmpegDecoder() override
    {
        close();
        avcodec_free_context(&m_codec);
        avcodec_parameters_free(&m_codecFor);
        av_frame_free(&m_frame);
        av_frame_free(&m_received);
        av_packet_free(&m_packet);
        sws_freeContext(m_scaler);
    }

    bool open(int descriptor, const char *fileName) override
    {
        close();
        m_file.reset(descriptor);
        if (!m_frame)
            m_frame = av_frame_alloc();
        if (!m_received)
            m_received = av_frame_alloc();
        if (!m_packet)
            m_packet = av_packet_alloc();
        if (!m_frame || !m_received || !m_packet)
            return fail(AVERROR(ENOMEM));
        if (const int opened = openInput(formatByExtension(fileName)); opened < 0)
            return fail(opened);
        // The clip's header names the codec, frame size and rate: no frames need probing.
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return fail(m_stream);
        const AVStream *stream = m_format->streams[m_stream];
        m_decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!m_decoder)
            return fail(AVERROR_DECODER_NOT_FOUND);
        if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0)
            return fail(AVERROR_INVALIDDATA);
        // A clip of the same stream as the one before keeps its decoder and the frames it has
        // allocated: the first frame then waits for no set-up and no new memory.
        if (m_codec && !decodes(*stream->codecpar))
            avcodec_free_context(&m_codec);
        else if (m_codec)
            avcodec_flush_buffers(m_codec);
        m_width = stream->codecpar->width;
        m_height = stream->codecpar->height;
        m_timeBase = stream->time_base;
        m_duration = stream->duration > 0
                         ? av_rescale_q(stream->duration, stream->time_base, kMicroseconds)
                         : 0;
        m_error.clear();
        m_firstTime = AV_NOPTS_VALUE;
        m_draining = false;
        m_haveFrame = false;
        return true;
    }

    void setOutputSize(int width, int height) override
    {
        // The largest fraction of the frame that still fills the output: decoding a 1040 × 720
        // clip for 520 × 360 at half size does a quarter of the work, and the frames it keeps
        // take a quarter of the memory.
        int lowres = 0;
        const int most = m_decoder ? m_decoder->max_lowres : 0;
        while (lowres < most && width > 0 && height > 0 && (m_width >> (lowres + 1)) >= width &&
               (m_height >> (lowres + 1)) >= height)
            ++lowres;
        if (m_codec && lowres != m_lowres)
            avcodec_free_context(&m_codec); // opened again at the next frame
        m_lowres = lowres;
    }

    // The codec stays open for the next clip.
    void close() override
    {
        avformat_close_input(&m_format);
        if (m_io)
            av_freep(&m_io->buffer);
        avio_context_free(&m_io);
        m_file.reset();
        m_decoder = nullptr;
        m_stream = -1;
        m_width = m_height = 0;
        m_haveFrame = false;
        if (m_frame)
            av_frame_unref(m_frame);
    }

    void releaseFile() override
    {
        // The reader's calls stay valid; what they read from now on is the end.
        m_file.release();
    }

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    std::int64_t durationUs() const override { return m_duration; }

    Result next(std::int64_t &timeUs) override
    {
        if (!m_format)
            return Result::End;
        if (!m_codec) {
            const int opened = openCodec();
            if (opened < 0)
                return failed(opened);
        }
        for (;;) {
            // Into a frame of its own: at the end, the last frame stays for convert().
            const int received = avcodec_receive_frame(m_codec, m_received);
            if (received == 0) {
                std::swap(m_frame, m_received);
                av_frame_unref(m_received);
                m_haveFrame = true;
                timeUs = timeOf(*m_frame);
                return Result::Frame;
            }
            if (received == AVERROR_EOF)
                return Result::End;
            if (received != AVERROR(EAGAIN))
                return failed(received);
            if (m_draining)
                return Result::End;
            const int read = av_read_frame(m_format, m_packet);
            if (read == AVERROR_EOF) {
                m_draining = true;
                avcodec_send_packet(m_codec, nullptr);
                continue;
            }
            if (read < 0)
                return failed(read);
            int sent = 0;
            if (m_packet->stream_index == m_stream)
                sent = avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return failed(sent);
        }
    }

    bool convert(std::uint8_t *bits, int stride, int width, int height) override
    {
        if (!m_haveFrame || width <= 0 || height <= 0)
            return false;
        m_scaler = sws_getCachedContext(m_scaler, m_frame->width, m_frame->height,
                                        static_cast<AVPixelFormat>(m_frame->format), width, height,
                                        AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
        std::uint8_t *planes[4] = {bits, nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        return sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes,
                         strides) == height;
    }

    bool rewind() override
    {
        if (!m_format)
            return false;
        const int result = av_seek_frame(m_format, m_stream, INT64_MIN, AVSEEK_FLAG_BACKWARD);
        if (result < 0) {
            describe(result);
            return false;
        }
        if (m_codec)
            avcodec_flush_buffers(m_codec);
        m_draining = false;
        m_haveFrame = false;
        return true;
    }

    const char *error() const override { return m_error.c_str(); }

private:
    static constexpr int kReadSize = 32768;

    // A file named .wmv is an ASF file or no clip: a probe would play whatever else it holds.
    int openInput(const AVInputFormat *format)
    {
        if (!m_file.isOpen())
            return AVERROR(EBADF);
        auto *buffer = static_cast<unsigned char *>(av_malloc(kReadSize));
        if (!buffer)
            return AVERROR(ENOMEM);
        m_io = avio_alloc_context(buffer, kReadSize, 0, this, &FfmpegDecoder::readPacket, nullptr,
                                  &FfmpegDecoder::seekTo);
        if (!m_io) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        // A pipe is read as it comes, without going back.
        if (m_file.seek(0, SEEK_CUR) < 0)
            m_io->seekable = 0;
        m_format = avformat_alloc_context();
        if (!m_format)
            return AVERROR(ENOMEM);
        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // On failure it frees the context and leaves the I/O context to its owner.
        return avformat_open_input(&m_format, nullptr, format, nullptr);
    }

    static int readPacket(void *opaque, std::uint8_t *buffer, int size)
    {
        const std::int64_t n =
            static_cast<FfmpegDecoder *>(opaque)->m_file.read(buffer, std::size_t(size));
        if (n > 0)
            return int(n);
        return n == 0 ? AVERROR_EOF : AVERROR(errno);
    }

    static std::int64_t seekTo(void *opaque, std::int64_t offset, int whence)
    {
        DescriptorReader &file = static_cast<FfmpegDecoder *>(opaque)->m_file;
        if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
            const std::int64_t size = file.regularFileSize();
            return size >= 0 ? size : AVERROR(ENOSYS);
        }
        const std::int64_t position = file.seek(offset, whence & ~AVSEEK_FORCE);
        return position < 0 ? AVERROR(errno) : position;
    }

    // On the decoding thread, at the first frame, once the output size is known.
    int openCodec()
    {
        m_codec = avcodec_alloc_context3(m_decoder);
        if (!m_codec)
            return AVERROR(ENOMEM);
        int result = avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar);
        if (result < 0)
            return result;
        // One frame at a time on the caller's thread: frames are needed one by one, on time.
        m_codec->thread_count = 1;
        m_codec->lowres = m_lowres;
        result = avcodec_open2(m_codec, m_decoder, nullptr);
        if (result >= 0 && !m_codecFor)
            m_codecFor = avcodec_parameters_alloc();
        if (result >= 0 && !m_codecFor)
            result = AVERROR(ENOMEM);
        if (result >= 0)
            result = avcodec_parameters_copy(m_codecFor, m_format->streams[m_stream]->codecpar);
        if (result < 0)
            avcodec_free_context(&m_codec);
        return result;
    }

    // Whether the codec, opened for another clip's stream, decodes this one as a codec opened for
    // it would.
    bool decodes(const AVCodecParameters &stream) const
    {
        const AVCodecParameters &had = *m_codecFor;
        const auto extradata = [](const AVCodecParameters &p) {
            return std::string_view(reinterpret_cast<const char *>(p.extradata),
                                    std::size_t(p.extradata_size));
        };
        return had.codec_id == stream.codec_id && had.codec_tag == stream.codec_tag &&
               had.format == stream.format && had.width == stream.width &&
               had.height == stream.height &&
               had.bits_per_coded_sample == stream.bits_per_coded_sample &&
               extradata(had) == extradata(stream);
    }

    static const AVInputFormat *formatByExtension(const char *fileName)
    {
        const std::string_view name(fileName);
        const auto dot = name.rfind('.');
        if (dot == std::string_view::npos)
            return nullptr;
        std::string extension(name.substr(dot + 1));
        for (char &c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return extension == "wmv" || extension == "asf" ? av_find_input_format("asf") : nullptr;
    }

    void describe(int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        // Where FFmpeg has no text for a code it writes a made-up one: that is no description.
        m_error = av_strerror(code, text, sizeof text) == 0 ? text : "";
    }

    // A failed open leaves nothing open.
    bool fail(int code)
    {
        describe(code);
        close();
        return false;
    }

    Result failed(int code)
    {
        describe(code);
        return Result::Error;
    }

    std::int64_t timeOf(const AVFrame &frame)
    {
        std::int64_t pts = frame.best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame.pts;
        if (pts == AV_NOPTS_VALUE)
            return m_lastTime; // shown with the frame before
        if (m_firstTime == AV_NOPTS_VALUE)
            m_firstTime = pts;
        m_lastTime = av_rescale_q(pts - m_firstTime, m_timeBase, kMicroseconds);
        return m_lastTime;
    }

    DescriptorReader m_file;
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_format = nullptr;
    const AVCodec *m_decoder = nullptr;
    AVCodecContext *m_codec = nullptr;       // opened at the first frame
    AVCodecParameters *m_codecFor = nullptr; // the stream m_codec was opened for
    AVFrame *m_frame = nullptr;              // the frame decoded last
    AVFrame *m_received = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_scaler = nullptr;
    int m_stream = -1;
    int m_width = 0;
    int m_height = 0;
    int m_lowres = 0;
    AVRational m_timeBase{1, 1000};
    std::int64_t m_duration = 0;
    std::int64_t m_firstTime = AV_NOPTS_VALUE;
    std::int64_t m_lastTime = 0;
    bool m_draining = false;
    bool m_haveFrame = false;
    std::string m_error;
};

} // namespace

#if defined(_WIN32)
#define SUMIRO_ENGINE_EXPORT __declspec(dllexport)
#else
#define SUMIRO_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" SUMIRO_ENGINE_EXPORT VideoDecoder *sumiro_create_video_decoder()
{
    // The program keeps no log, and a damaged frame is the engine's to conceal or report.
    [[maybe_unused]] static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    return new FfmpegDecoder;
}
