#include "mediaplayer.h"

#include "afterfirstpaint.h"
#include "exception.h"
#include "mediaengine.h"
#include "playbackworker.h"
#include "videodecoder.h"
#include "videosurface.h"

#include <QFile>
#include <QPointer>
#include <QWidget>

#include <system_error>

namespace {

const QString &noDeviceText()
{
    static const QString text = QStringLiteral("MCI デバイスがありません");
    return text;
}

} // namespace

TMediaPlayer::TMediaPlayer(QObject *parent) : QObject(parent)
{
    auto *widget = qobject_cast<QWidget *>(parent);
    if (!widget)
        return;
    // Once its first paint is on the screen; the worker's start is then no part of the first
    // showing either.
    AfterFirstPaint(*widget, [player = QPointer(this), widget] {
        if (!player)
            return;
        MediaEngine::StartLoading();
        player->startWorker(widget->devicePixelRatioF());
    });
}

TMediaPlayer::~TMediaPlayer() = default;

// A process at its limit of threads is a machine without the media device, for now: the next
// Open tries again. Started before the first Open, the worker plays the engine's warm-up clip
// through first, at that pixel ratio; started by an Open, it plays that Open's clip at once.
bool TMediaPlayer::startWorker(std::optional<qreal> warmUpRatio)
{
    if (m_worker)
        return true;
    PlaybackWorker::Sink sink;
    // Posted, as the media system's window messages are: handled by the event loop.
    sink.frameReady = [this] {
        QMetaObject::invokeMethod(this, &TMediaPlayer::presentFrame, Qt::QueuedConnection);
    };
    sink.ended = [this](int generation, bool error, const QString &text) {
        QMetaObject::invokeMethod(
            this, [=, this] { playbackEnded(generation, error, text); }, Qt::QueuedConnection);
    };
    PlaybackWorker::WarmUp warmUp;
    if (warmUpRatio) {
        warmUp.devicePixelRatio = *warmUpRatio;
        warmUp.openClip = []() -> std::shared_ptr<VideoDecoder> {
            FileHandle clip = MediaEngine::WarmUpClip();
            if (!clip.isValid())
                return nullptr;
            std::shared_ptr<VideoDecoder> decoder = MediaEngine::CreateDecoder();
            if (!decoder || !decoder->open(clip.release(), "warm-up.wmv"))
                return nullptr;
            return decoder;
        };
    }
    try {
        m_worker = std::make_unique<PlaybackWorker>(std::move(sink), std::move(warmUp));
    } catch (const std::system_error &error) {
        qWarning("cannot start the playback thread: %s", error.what());
        return false;
    }
    return true;
}

void TMediaPlayer::Open()
{
    Close();
    m_lastError.clear();
    FileHandle file = std::move(m_written);
    std::shared_ptr<VideoDecoder> decoder = std::move(m_spare);
    if (!decoder && m_worker)
        decoder = m_worker->takeWarmedClip();
    if (!decoder)
        decoder = MediaEngine::CreateDecoder();
    if (!decoder || !startWorker())
        fail(noDeviceText());
    QString error;
    if (!file.isValid())
        file = OpenFileForReading(m_fileName, error);
    const bool opened =
        file.isValid() && decoder->open(file.release(), QFile::encodeName(m_fileName).constData());
    if (!opened) {
        if (error.isEmpty())
            error = QString::fromUtf8(decoder->error());
        m_spare = std::move(decoder);
        fail(error.isEmpty() ? QStringLiteral("原因不明のエラー") : error);
    }
    m_frameSize = QSize(decoder->width(), decoder->height());
    m_worker->setClip(std::move(decoder));
    m_open = true;
    m_displayRect = QRect(QPoint(0, 0), m_frameSize);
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
        m_surface->lower();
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
    if (std::shared_ptr<VideoDecoder> before = m_worker->setClip(nullptr))
        m_spare = std::move(before);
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
