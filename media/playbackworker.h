#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class VideoDecoder;

// Decodes the clip it is given on a thread of its own and hands its frames over on time by a
// steady clock: frame 0 as soon as it is ready, each later one at its own time from then, and a
// frame that comes too late for its turn is skipped, so a clip lasts as long on the screen
// whatever the load (on a machine too slow to decode in time, the picture still moves now and
// then, and the last frame always comes). The times are the clip's own: its frames' timestamps
// and the length its header gives. Each playback has a generation; what a playback hands over
// carries it, so what is still on its way from one that has ended since can be told and dropped.
//
// The public functions are for the GUI thread and never wait for the worker's reading, decoding
// or converting: the lock is held to change the state only, and a clip the worker is still
// reading when it is replaced has its file let go at once and is closed by the worker once the
// read returns.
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

    // Both are called on the worker's thread, with the state locked: they post and return.
    // frameReady: a frame waits in takeFrame(), and none was waiting before. ended: the playback
    // of that generation has ended, with the engine's text when decoding failed (error true).
    struct Sink
    {
        std::function<void()> frameReady;
        std::function<void(int generation, bool error, const QString &text)> ended;
    };

    // What the thread does before anything else, so that a first playback finds the engine's
    // state and the thread's memory as a later one does: it plays a clip through, opened on the
    // thread by openClip (null for none), with nothing handed over and on no clock, at half its
    // size, as the window shows the clips, converting a frame into each of the images frames are
    // converted into. It gives way at once to a clip or playback asked for meanwhile.
    struct WarmUp
    {
        std::function<std::shared_ptr<VideoDecoder>()> openClip;
        qreal devicePixelRatio = 1.0;
    };

    // Starts the thread; throws std::system_error when the system cannot start one.
    PlaybackWorker(Sink sink, WarmUp warmUp);
    ~PlaybackWorker();

    // The clip the warm-up played, closed, to be opened again; null until it has been played,
    // and after it has been taken once.
    std::shared_ptr<VideoDecoder> takeWarmedClip();

    // Ends any playback and plays clip (open already, at its start) from now on; null for none.
    // Returns the clip before, closed, when the worker has let go of it, to be opened again;
    // otherwise the worker closes it.
    std::shared_ptr<VideoDecoder> setClip(std::shared_ptr<VideoDecoder> clip);

    // Plays the clip from its first frame; returns that playback's generation.
    int play();
    // Ends the playback, if any: nothing more of it is handed over.
    void stop();

    // The size frames are converted to, in device pixels; empty for none.
    void setTarget(QSize size, qreal devicePixelRatio);

    // The newest frame handed over and not taken yet.
    std::optional<Frame> takeFrame();

private:
    struct Shared;
    class Playback;

    static void playWarmUp(Shared &shared, std::array<QImage, 3> &images, const WarmUp &warmUp);
    static void run(const std::shared_ptr<Shared> &shared, const WarmUp &warmUp);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
