#include "playbackworker.h"

#include "videodecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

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

// What the two threads share, under mutex. It outlives the worker object while the thread is
// still in a read when the player goes.
struct PlaybackWorker::Shared
{
    explicit Shared(Sink s) : sink(std::move(s)) {}

    std::mutex mutex;
    std::condition_variable wake;
    Sink sink;
    std::shared_ptr<VideoDecoder> clip;
    bool atStart = false;
    bool playRequested = false;
    bool quit = false;
    bool reading = false; // the worker is in a call of the clip's
    int generation = 0;
    QSize target;
    qreal targetRatio = 1.0;

    std::mutex handOverMutex;
    std::optional<Frame> handedOver;

    std::shared_ptr<VideoDecoder> warmed;
};

// One playback, on the worker's thread; the lock is taken only between the clip's calls.
class PlaybackWorker::Playback final
{
public:
    Playback(Shared &shared, std::array<QImage, 3> &images, std::shared_ptr<VideoDecoder> clip,
             int generation, QSize target, qreal ratio)
        : m_shared(shared), m_images(images), m_clip(std::move(clip)), m_generation(generation),
          m_target(target), m_ratio(ratio)
    {
    }

    void run(bool atStart)
    {
        bool rewound = true;
        std::int64_t duration = 0;
        if (!call([&] {
                m_clip->setOutputSize(m_target.width(), m_target.height());
                rewound = atStart || m_clip->rewind();
                duration = m_clip->durationUs();
                if (!rewound)
                    failed();
            }))
            return;
        if (!rewound)
            return end(true);

        std::optional<Clock::time_point> shownAt;
        std::int64_t last = 0;
        std::int64_t interval = 0; // from the frame before to this one
        bool haveFrame = false;
        bool lastShown = false;
        for (;;) {
            std::int64_t time = 0;
            VideoDecoder::Result result = VideoDecoder::Result::Error;
            if (!call([&] {
                    result = m_clip->next(time);
                    if (result == VideoDecoder::Result::Error)
                        failed();
                }))
                return;
            if (result == VideoDecoder::Result::Error)
                return end(true);
            if (result == VideoDecoder::Result::End)
                break;
            if (haveFrame)
                interval = time - last;
            last = time;
            haveFrame = true;
            lastShown = false;
            // Too late for its turn, the next frame being due already: skipped, unless the
            // picture would stand still for long (a machine too slow to decode in time still
            // sees it move).
            const auto now = Clock::now();
            if (m_start && now > *m_start + microseconds(time + interval) &&
                now - *shownAt < kLongestStill)
                continue;
            if (!present(time))
                return;
            shownAt = Clock::now();
            lastShown = true;
        }
        // The last frame, the finished character, is shown whatever came before it.
        if (m_start && !lastShown && !present(last))
            return;
        // It stays until the clip's end: its length as the header gives it, else one interval.
        const std::int64_t end = std::max(duration, last + interval);
        if (m_start && !waitUntil(*m_start + microseconds(end)))
            return;
        this->end(false);
    }

private:
    // Runs one call of the clip's outside the lock; false, without running it, when the
    // playback has ended meanwhile, and false when it ended during the call.
    template <typename Call> bool call(Call &&work)
    {
        {
            std::lock_guard lock(m_shared.mutex);
            if (m_shared.generation != m_generation)
                return false;
            m_shared.reading = true;
        }
        work();
        std::lock_guard lock(m_shared.mutex);
        m_shared.reading = false;
        return m_shared.generation == m_generation;
    }

    // Within a call: the engine's text, while the clip is still this playback's.
    void failed() { m_error = QString::fromUtf8(m_clip->error()); }

    void end(bool error)
    {
        std::lock_guard lock(m_shared.mutex);
        if (m_shared.generation == m_generation)
            m_shared.sink.ended(m_generation, error, error ? m_error : QString());
    }

    // Converts the frame decoded last and hands it over at its time; the clock starts with the
    // first frame, once it is ready. False when the playback has been ended meanwhile.
    bool present(std::int64_t time)
    {
        QImage picture;
        if (!m_target.isEmpty()) {
            // Only the pool's slot and this copy hold it now: the slot is not written again
            // while the screen may show the picture (nextImage() takes only slots no one else
            // holds).
            QImage &slot = nextImage();
            bool converted = false;
            if (!slot.isNull() && !call([&] {
                    converted = m_clip->convert(slot.bits(), int(slot.bytesPerLine()), slot.width(),
                                                slot.height());
                }))
                return false;
            if (converted)
                picture = slot;
        }
        if (!m_start)
            m_start = Clock::now() - microseconds(time);
        else if (!waitUntil(*m_start + microseconds(time)))
            return false;
        if (picture.isNull())
            return true;
        std::lock_guard lock(m_shared.mutex);
        if (m_shared.generation != m_generation)
            return false;
        std::lock_guard handOver(m_shared.handOverMutex);
        const bool waiting = m_shared.handedOver.has_value();
        m_shared.handedOver = Frame{picture, time, m_generation};
        if (!waiting)
            m_shared.sink.frameReady();
        return true;
    }

    // False when the playback has been ended meanwhile.
    bool waitUntil(Clock::time_point due)
    {
        std::unique_lock lock(m_shared.mutex);
        return !m_shared.wake.wait_until(lock, due,
                                         [&] { return m_shared.generation != m_generation; });
    }

    QImage &nextImage()
    {
        for (QImage &image : m_images) {
            if (image.size() == m_target && image.devicePixelRatio() == m_ratio &&
                image.isDetached())
                return image;
        }
        // All still in use (or of another size): the oldest slot takes a new one.
        std::rotate(m_images.begin(), m_images.begin() + 1, m_images.end());
        QImage &image = m_images.back();
        image = paddedImage(m_target);
        image.setDevicePixelRatio(m_ratio);
        return image;
    }

    Shared &m_shared;
    std::array<QImage, 3> &m_images;
    std::shared_ptr<VideoDecoder> m_clip;
    const int m_generation;
    const QSize m_target;
    const qreal m_ratio;
    std::optional<Clock::time_point> m_start;
    QString m_error;
};

PlaybackWorker::PlaybackWorker(Sink sink, WarmUp warmUp)
    : m_shared(std::make_shared<Shared>(std::move(sink))),
      m_thread([shared = m_shared, warmUp = std::move(warmUp)] { run(shared, warmUp); })
{
}

PlaybackWorker::~PlaybackWorker()
{
    bool reading = false;
    std::shared_ptr<VideoDecoder> clip;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->quit = true;
        ++m_shared->generation;
        reading = m_shared->reading;
        clip = m_shared->clip;
    }
    m_shared->wake.notify_all();
    // A read that does not return must not hold up the program's end: the file is let go (a
    // clip replaced during the read was let go then), and the thread finishes on its own, with
    // the state it shares.
    if (reading) {
        if (clip)
            clip->releaseFile();
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

std::shared_ptr<VideoDecoder> PlaybackWorker::setClip(std::shared_ptr<VideoDecoder> clip)
{
    std::shared_ptr<VideoDecoder> before;
    bool reading = false;
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->playRequested = false;
        before = std::exchange(m_shared->clip, std::move(clip));
        m_shared->atStart = bool(m_shared->clip);
        reading = m_shared->reading;
    }
    m_shared->wake.notify_all();
    if (!before)
        return {};
    if (reading) {
        before->releaseFile();
        return {};
    }
    // No later call of the worker's reaches it: each checks the generation first.
    before->close();
    return before;
}

int PlaybackWorker::play()
{
    int generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = ++m_shared->generation;
        m_shared->playRequested = bool(m_shared->clip);
    }
    m_shared->wake.notify_all();
    return generation;
}

void PlaybackWorker::stop()
{
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->playRequested = false;
    }
    m_shared->wake.notify_all();
}

void PlaybackWorker::setTarget(QSize size, qreal devicePixelRatio)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->target = size;
    m_shared->targetRatio = devicePixelRatio;
}

std::optional<PlaybackWorker::Frame> PlaybackWorker::takeFrame()
{
    std::lock_guard lock(m_shared->handOverMutex);
    return std::exchange(m_shared->handedOver, std::nullopt);
}

std::shared_ptr<VideoDecoder> PlaybackWorker::takeWarmedClip()
{
    std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->warmed, nullptr);
}

void PlaybackWorker::playWarmUp(Shared &shared, std::array<QImage, 3> &images, const WarmUp &warmUp)
{
    int generation = 0;
    {
        std::lock_guard lock(shared.mutex);
        generation = shared.generation;
    }
    const auto givenWay = [&] {
        std::lock_guard lock(shared.mutex);
        return shared.generation != generation;
    };
    const std::shared_ptr<VideoDecoder> clip = warmUp.openClip();
    if (!clip)
        return;
    const QSize target = QSize(clip->width() / 2, clip->height() / 2) * warmUp.devicePixelRatio;
    clip->setOutputSize(target.width(), target.height());
    bool decoding = true;
    for (QImage &image : images) {
        if (givenWay())
            break;
        std::int64_t time = 0;
        // The last frame again once the clip has ended.
        decoding = decoding && clip->next(time) == VideoDecoder::Result::Frame;
        image = paddedImage(target);
        image.setDevicePixelRatio(warmUp.devicePixelRatio);
        if (!image.isNull())
            clip->convert(image.bits(), int(image.bytesPerLine()), image.width(), image.height());
    }
    clip->close();
    std::lock_guard lock(shared.mutex);
    shared.warmed = clip;
}

void PlaybackWorker::run(const std::shared_ptr<Shared> &shared, const WarmUp &warmUp)
{
    // Only this thread's: a frame on the screen, one handed over and one being converted.
    std::array<QImage, 3> images;
    if (warmUp.openClip)
        playWarmUp(*shared, images, warmUp);
    for (;;) {
        std::unique_lock lock(shared->mutex);
        shared->wake.wait(lock, [&] { return shared->quit || shared->playRequested; });
        if (shared->quit)
            return;
        shared->playRequested = false;
        const bool atStart = std::exchange(shared->atStart, false);
        Playback playback(*shared, images, shared->clip, shared->generation, shared->target,
                          shared->targetRatio);
        lock.unlock();
        playback.run(atStart);
    }
}
