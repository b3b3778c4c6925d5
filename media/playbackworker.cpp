#include "playbackworker.h"

#include "videodecoder.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The longest a late frame may be held back for the next one.
constexpr std::chrono::milliseconds kLongestStill{100};

// libswscale's converters write whole blocks of pixels, past the end of the last row where the
// width is no multiple of their block; QImage's own buffer has nothing there.
constexpr std::size_t kPadding = 256;

QImage paddedImage(QSize size)
{
    const qsizetype stride = qsizetype(size.width()) * 4;
    auto *bits = static_cast<uchar *>(std::malloc(std::size_t(stride * size.height()) + kPadding));
    if (!bits)
        return {};
    return QImage(
        bits, size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void *data) { std::free(data); }, bits);
}

} // namespace

PlaybackWorker::PlaybackWorker(std::unique_ptr<VideoDecoder> decoder, Sink sink)
    : m_sink(std::move(sink)), m_decoder(std::move(decoder)), m_thread([this] { run(); })
{
}

PlaybackWorker::~PlaybackWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool PlaybackWorker::open(const QByteArray &fileName)
{
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_playRequested = false;
    m_open = m_decoder->open(fileName.constData());
    m_atStart = m_open;
    m_frameSize = m_open ? QSize(m_decoder->width(), m_decoder->height()) : QSize();
    const QString error = QString::fromUtf8(m_decoder->error());
    m_error = m_open ? QString() : error;
    return m_open;
}

void PlaybackWorker::close()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_playRequested = false;
        m_decoder->close();
        m_open = false;
        m_frameSize = QSize();
    }
    m_wake.notify_all();
}

int PlaybackWorker::play()
{
    int generation = 0;
    {
        std::lock_guard lock(m_mutex);
        generation = ++m_generation;
        m_playRequested = m_open;
    }
    m_wake.notify_all();
    return generation;
}

void PlaybackWorker::stop()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_playRequested = false;
    }
    m_wake.notify_all();
}

void PlaybackWorker::setTarget(QSize size, qreal devicePixelRatio)
{
    std::lock_guard lock(m_mutex);
    m_target = size;
    m_targetRatio = devicePixelRatio;
}

std::optional<PlaybackWorker::Frame> PlaybackWorker::takeFrame()
{
    std::lock_guard lock(m_handOverMutex);
    return std::exchange(m_handedOver, std::nullopt);
}

void PlaybackWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_playRequested; });
        if (m_quit)
            return;
        m_playRequested = false;
        playback(lock, m_generation);
    }
}

// With the lock held, except while it waits for a frame's time.
void PlaybackWorker::playback(std::unique_lock<std::mutex> &lock, int generation)
{
    const auto end = [&](bool error) {
        const QString text = error ? QString::fromUtf8(m_decoder->error()) : QString();
        m_sink.ended(generation, error, text);
    };
    m_decoder->setOutputSize(m_target.width(), m_target.height());
    if (!m_atStart && !m_decoder->rewind())
        return end(true);
    m_atStart = false;

    const std::chrono::microseconds interval(m_decoder->frameInterval());
    std::optional<Clock::time_point> start;
    std::optional<Clock::time_point> shownAt;
    std::int64_t last = 0;
    bool lastShown = false;
    for (;;) {
        std::int64_t time = 0;
        const VideoDecoder::Result result = m_decoder->next(time);
        if (result == VideoDecoder::Result::Error)
            return end(true);
        if (result == VideoDecoder::Result::End)
            break;
        last = time;
        lastShown = false;
        // Too late for its turn, the next frame being due already: skipped, unless the picture
        // would stand still for long (a machine too slow to decode in time still sees it move).
        const auto now = Clock::now();
        if (start && now > *start + std::chrono::microseconds(time) + interval &&
            now - *shownAt < kLongestStill)
            continue;
        if (!present(lock, generation, time, start))
            return;
        shownAt = Clock::now();
        lastShown = true;
    }
    // The last frame, the finished character, is shown whatever came before it.
    if (start && !lastShown && !present(lock, generation, last, start))
        return;
    // It stays for its own interval, as every other one does.
    if (start && !waitUntil(lock, *start + std::chrono::microseconds(last) + interval, generation))
        return;
    end(false);
}

// Converts the frame decoded last and hands it over at its time; the clock starts with the first
// frame, once it is ready. False when the playback has been ended meanwhile.
bool PlaybackWorker::present(std::unique_lock<std::mutex> &lock, int generation, std::int64_t time,
                             std::optional<Clock::time_point> &start)
{
    QImage picture;
    if (!m_target.isEmpty()) {
        // Only the pool's slot and this copy hold it now: the slot is not written again while
        // the screen may show the picture (nextImage() takes only slots no one else holds).
        QImage &slot = nextImage();
        if (!slot.isNull() &&
            m_decoder->convert(slot.bits(), int(slot.bytesPerLine()), slot.width(), slot.height()))
            picture = slot;
    }
    if (!start)
        start = Clock::now() - std::chrono::microseconds(time);
    else if (!waitUntil(lock, *start + std::chrono::microseconds(time), generation))
        return false;
    if (picture.isNull())
        return true;
    std::lock_guard handOver(m_handOverMutex);
    const bool waiting = m_handedOver.has_value();
    m_handedOver = Frame{picture, time, generation};
    if (!waiting)
        m_sink.frameReady();
    return true;
}

// False when the playback has been ended meanwhile.
bool PlaybackWorker::waitUntil(std::unique_lock<std::mutex> &lock, Clock::time_point due,
                               int generation)
{
    return !m_wake.wait_until(lock, due, [&] { return m_generation != generation; });
}

QImage &PlaybackWorker::nextImage()
{
    for (QImage &image : m_images) {
        if (image.size() == m_target && image.devicePixelRatio() == m_targetRatio &&
            image.isDetached())
            return image;
    }
    // All still in use (or of another size): the oldest slot takes a new one.
    std::rotate(m_images.begin(), m_images.begin() + 1, m_images.end());
    QImage &image = m_images.back();
    image = paddedImage(m_target);
    image.setDevicePixelRatio(m_targetRatio);
    return image;
}
