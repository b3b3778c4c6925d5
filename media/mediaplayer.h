#pragma once

#include "filehandle.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class PlaybackWorker;
class VideoDecoder;
class VideoSurface;

// The media player the program plays its clips with: it opens a clip file, draws its picture into
// a display window at a display rectangle, plays asynchronously and sends one completion
// notification (notified) per Play, on the main thread.
class TMediaPlayer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMediaPlayer)

public:
    // With a widget for parent, the decoding engine is loaded once that widget has first been
    // painted, so the first Open does not wait for it and the first paint does not either.
    explicit TMediaPlayer(QObject *parent = nullptr);
    ~TMediaPlayer() override;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName)
    {
        m_fileName = fileName;
        m_written.reset();
    }
    // The file as the program wrote it under fileName: Open reads it through this handle, so
    // what plays is what was written, whatever another program or copy has put under the name
    // since.
    void SetFileName(const QString &fileName, FileHandle written)
    {
        m_fileName = fileName;
        m_written = std::move(written);
    }

    // Closes the open clip, then opens FileName; returns once it is open. Throws Exception with
    // the engine's text on failure, or "MCI デバイスがありません" when the engine cannot be
    // loaded or no thread started for it.
    void Open();

    // Left, top, width, height. After Open: the clip's own frame.
    QRect DisplayRect() const { return m_displayRect; }
    void SetDisplayRect(const QRect &rect);

    QWidget *Display() const { return m_display; }
    // The picture goes into a child window of window, put below its other children, those it
    // has and those it gets later: whatever the display holds stays over the picture.
    void SetDisplay(QWidget *window);

    // Starts playback from the beginning and returns at once. Throws when no clip is open.
    void Play();
    // Keeps the picture that is showing. Throws when no clip is open.
    void Stop();
    // Does nothing when no clip is open.
    void Close();

    bool IsOpen() const { return m_open; }
    // Clip time (µs) of the picture last painted, -1 before any.
    qint64 PaintedFrameTime() const;
    // The engine's text for the last failure, empty when none.
    QString LastError() const { return m_lastError; }

signals:
    void notified();
    void framePainted(qint64 frameTime);

private:
    [[noreturn]] void fail(const QString &text);
    bool startWorker(std::optional<qreal> warmUpRatio = std::nullopt);
    void requireOpen() const;
    void presentFrame();
    void playbackEnded(int generation, bool error, const QString &text);
    void complete();
    void updateTarget();

    QString m_fileName;
    FileHandle m_written;
    QRect m_displayRect;
    QSize m_frameSize;
    QPointer<QWidget> m_display;
    QPointer<VideoSurface> m_surface;
    bool m_open = false;
    bool m_completionPending = false;
    int m_playing = 0; // generation of the playback a completion is pending for
    QString m_lastError;
    // Started with the engine's load, or at the first Open when it could not be then.
    std::unique_ptr<PlaybackWorker> m_worker;
    // A decoder closed and ready for the next Open.
    std::shared_ptr<VideoDecoder> m_spare;
};
