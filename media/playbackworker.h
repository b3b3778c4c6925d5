#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class VideoDecoder;

// Decodes the open clip on a thread of its own and hands its frames over on time by a steady
// clock: frame 0 as soon as it is ready, each later one at its own time from then, and a frame
// that comes too late for its turn is skipped, so a clip lasts as long on the screen whatever
// the load (on a machine too slow to decode in time, the picture still moves now and then, and
// the last frame always comes). Each playback has a generation; what a playback hands over carries
// it, so what is still on its way from one that has ended since can be told and dropped. The public
// functions are for the GUI thread; none waits for more than one frame's decoding.
class PlaybackWorker final
{
    Q_DISABLE_COPY_MOVE(PlaybackWorker)

public:
    struct Frame
    {
        QImage picture;
        qint64 time = 0; // µs from the clip's first frame
        int generation = 0;
    };

    // Both are called on the worker's thread. frameReady: a frame waits in takeFrame(), and
    // none was waiting before. ended: the playback of that generation has ended, with the
    // engine's text when decoding failed (error true).
    struct Sink
    {
        std::function<void()> frameReady;
        std::function<void(int generation, bool error, const QString &text)> ended;
    };

    PlaybackWorker(std::unique_ptr<VideoDecoder> decoder, Sink sink);
    ~PlaybackWorker();

    // Stops any playback, closes the clip before and opens fileName. On failure nothing is open
    // and error() says why.
    bool open(const QByteArray &fileName);
    void close();
    QSize frameSize() const { return m_frameSize; }
    QString error() const { return m_error; }

    // Plays the open clip from its first frame; returns that playback's generation.
    int play();
    // Ends the playback, if any: nothing more of it is handed over.
    void stop();

    // The size frames are converted to, in device pixels; empty for none.
    void setTarget(QSize size, qreal devicePixelRatio);

    // The newest frame handed over and not taken yet.
    std::optional<Frame> takeFrame();

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void playback(std::unique_lock<std::mutex> &lock, int generation);
    bool present(std::unique_lock<std::mutex> &lock, int generation, std::int64_t time,
                 std::optional<Clock::time_point> &start);
    bool waitUntil(std::unique_lock<std::mutex> &lock, Clock::time_point due, int generation);
    QImage &nextImage();

    Sink m_sink;
    QSize m_frameSize;
    QString m_error;

    // What the two threads share.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unique_ptr<VideoDecoder> m_decoder;
    bool m_open = false;
    bool m_atStart = false;
    bool m_playRequested = false;
    bool m_quit = false;
    int m_generation = 0;
    QSize m_target;
    qreal m_targetRatio = 1.0;

    // Only the worker's thread: a frame on the screen, one handed over and one being converted.
    std::array<QImage, 3> m_images;

    std::mutex m_handOverMutex;
    std::optional<Frame> m_handedOver;

    std::thread m_thread;
};
