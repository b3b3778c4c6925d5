#include "mediaplayer.h"

#include "exception.h"
#include "mediaengine.h"
#include "playbackworker.h"
#include "videodecoder.h"
#include "videosurface.h"

#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {

const QString &noDeviceText()
{
    static const QString text = QStringLiteral("MCI デバイスがありません");
    return text;
}

// The name as the engine's file functions take it.
QByteArray engineFileName(const QString &fileName)
{
#ifdef Q_OS_WIN
    return fileName.toUtf8();
#else
    return QFile::encodeName(fileName);
#endif
}

} // namespace

TMediaPlayer::TMediaPlayer(QObject *parent) : QObject(parent)
{
    if (parent && parent->isWidgetType())
        parent->installEventFilter(this);
}

TMediaPlayer::~TMediaPlayer() = default;

bool TMediaPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == parent()) {
        watched->removeEventFilter(this);
        // Once this paint is on the screen.
        QTimer::singleShot(0, this, [] { MediaEngine::StartLoading(); });
    }
    return QObject::eventFilter(watched, event);
}

void TMediaPlayer::Open()
{
    Close();
    m_lastError.clear();
    if (!m_worker) {
        std::unique_ptr<VideoDecoder> decoder = MediaEngine::CreateDecoder();
        if (!decoder)
            fail(noDeviceText());
        PlaybackWorker::Sink sink;
        // Posted, as the media system's window messages are: handled by the event loop.
        sink.frameReady = [this] {
            QMetaObject::invokeMethod(this, &TMediaPlayer::presentFrame, Qt::QueuedConnection);
        };
        sink.ended = [this](int generation, bool error, const QString &text) {
            QMetaObject::invokeMethod(
                this, [=, this] { playbackEnded(generation, error, text); }, Qt::QueuedConnection);
        };
        m_worker = std::make_unique<PlaybackWorker>(std::move(decoder), std::move(sink));
    }
    if (!m_worker->open(engineFileName(m_fileName)))
        fail(m_worker->error().isEmpty() ? QStringLiteral("原因不明のエラー") : m_worker->error());
    m_open = true;
    m_displayRect = QRect(QPoint(0, 0), m_worker->frameSize());
    updateTarget();
}

void TMediaPlayer::fail(const QString &text)
{
    m_lastError = text;
    throw Exception(text);
}

void TMediaPlayer::SetDisplay(QWidget *window)
{
    if (window == m_display)
        return;
    delete m_surface;
    m_display = window;
    if (window) {
        m_surface = new VideoSurface(window);
        connect(m_surface, &VideoSurface::painted, this, &TMediaPlayer::framePainted);
    }
    updateTarget();
}

void TMediaPlayer::SetDisplayRect(const QRect &rect)
{
    if (!m_open)
        return;
    m_displayRect = rect;
    updateTarget();
}

void TMediaPlayer::updateTarget()
{
    const bool showing = m_surface && m_open && !m_displayRect.isEmpty();
    const qreal ratio = m_display ? m_display->devicePixelRatioF() : 1.0;
    if (m_worker)
        m_worker->setTarget(showing ? m_displayRect.size() * ratio : QSize(), ratio);
    if (m_surface)
        m_surface->setGeometry(m_displayRect);
}

void TMediaPlayer::presentFrame()
{
    std::optional<PlaybackWorker::Frame> frame = m_worker->takeFrame();
    // A frame still on its way from a playback that has ended since.
    if (!frame || !m_completionPending || frame->generation != m_playing || !m_surface)
        return;
    m_surface->showFrame(frame->picture, frame->time);
}

void TMediaPlayer::playbackEnded(int generation, bool error, const QString &text)
{
    if (!m_completionPending || generation != m_playing)
        return;
    if (error)
        m_lastError = text.isEmpty() ? QStringLiteral("原因不明のエラー") : text;
    complete();
}

qint64 TMediaPlayer::PaintedFrameTime() const
{
    return m_surface ? m_surface->frameTime() : -1;
}

void TMediaPlayer::requireOpen() const
{
    if (!m_open)
        throw Exception(noDeviceText());
}

void TMediaPlayer::Play()
{
    requireOpen();
    complete(); // a playback still running is superseded
    m_completionPending = true;
    m_playing = m_worker->play();
}

void TMediaPlayer::Stop()
{
    requireOpen();
    m_worker->stop();
    complete();
}

void TMediaPlayer::Close()
{
    if (!m_open)
        return;
    m_worker->close();
    complete();
    m_open = false;
    if (m_surface)
        m_surface->clear();
    updateTarget();
}

void TMediaPlayer::complete()
{
    if (!m_completionPending)
        return;
    m_completionPending = false;
    // Posted, like a window message: it reaches the program from the event loop, never from
    // inside the call that ended the playback.
    QMetaObject::invokeMethod(this, &TMediaPlayer::notified, Qt::QueuedConnection);
}
