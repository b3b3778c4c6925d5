#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QBuffer;
class QEventLoop;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;
class FrameConverter;
class VideoSurface;

// The media player the program plays its clips with: it opens a clip file, draws its picture into
// a display window at a display rectangle, plays asynchronously and sends one completion
// notification (notified) per Play, on the main thread.
class TMediaPlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMediaPlayer)

public:
    // With a widget for parent, the media system is made ready once that widget has first been
    // painted, so the first Open does not wait for it and the first paint does not either.
    explicit TMediaPlayer(QObject *parent = nullptr);
    ~TMediaPlayer() override;

    // Process-wide settings for playing, made before the QApplication exists: the FFmpeg backend
    // (it starts and plays faster, in less memory, than GStreamer) unless QT_MEDIA_BACKEND names
    // one, without its debug lines, and one malloc arena for all threads.
    static void ConfigureProcess();

    // A clip in memory (it must stay there) that the player opens once, unseen, when it makes
    // the media system ready, so that the first Open finds the demuxer and decoder set up.
    void SetWarmUpClip(QByteArrayView clip) { m_warmUpClip = clip; }

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // Closes the open clip, then opens FileName and waits, without letting user input through,
    // until the clip is open. Throws Exception with the media system's text on failure.
    void Open();

    // Left, top, width, height. After Open: the clip's own frame.
    QRect DisplayRect() const { return m_displayRect; }
    void SetDisplayRect(const QRect &rect);

    QWidget *Display() const { return m_display; }
    void SetDisplay(QWidget *window);

    // Starts playback from the beginning and returns at once. Throws when no clip is open.
    void Play();
    // Throws when no clip is open.
    void Stop();
    // Does nothing when no clip is open. An Open still waiting is cut short (it raises EAbort).
    void Close();

    bool IsOpen() const { return m_state == State::Open; }
    // Clip time (µs) of the picture last painted, -1 before any.
    qint64 PaintedFrameTime() const;
    // The media system's text for the last failure, empty when none.
    QString LastError() const { return m_lastError; }

signals:
    void notified();
    void framePainted(qint64 frameTime);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State
    {
        Closed,
        Opening,
        Open
    };

    void prepareBackend();
    void warmUp();
    void endWarmUp();
    void createBackend();
    void onMediaStatusChanged();
    void onError();
    void onFrame(const QVideoFrame &frame);
    void present(const QImage &picture, qint64 frameTime, int generation);
    void complete();
    void releaseHeldCompletion();
    void updateTarget();
    void requireOpen() const;
    void finishOpenWait(int result);

    QString m_fileName;
    QRect m_displayRect;
    QPointer<QWidget> m_display;
    QPointer<VideoSurface> m_surface;
    State m_state = State::Closed;
    bool m_completionPending = false;
    // A completion that came while Open waited; it is posted once Open has returned.
    bool m_holdCompletion = false;
    bool m_completionHeld = false;
    QString m_lastError;
    QEventLoop *m_openWait = nullptr;

    // Frames may arrive on the media system's own thread; these are what that thread reads.
    std::mutex m_frameMutex;
    std::unique_ptr<FrameConverter> m_converter;
    std::atomic<int> m_generation = 0;
    QSize m_target;
    qreal m_targetRatio = 1.0;

    // Created at the first Open: constructing it costs time the first paint should not wait for.
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QVideoSink> m_sink;
    // Loads the backend's libraries off the main thread (over 150 ms of dynamic linking).
    std::thread m_backendLoader;
    QByteArrayView m_warmUpClip;
    // The unseen player of the warm-up and the clip it reads, while it opens.
    QPointer<QMediaPlayer> m_warmUpPlayer;
    QPointer<QBuffer> m_warmUpBuffer;
};
