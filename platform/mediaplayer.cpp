#include "mediaplayer.h"

#include "exception.h"
#include "frameconverter.h"
#include "videosurface.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include <dlfcn.h>
#include <malloc.h>

namespace {

// Results of waiting for Open; 0 is what every loop returns when the application quits.
enum OpenResult
{
    Quit = 0,
    Loaded,
    Failed,
    TimedOut
};

constexpr int kOpenTimeoutMs = 20000;

const QString &noDeviceText()
{
    static const QString text = QStringLiteral("MCI デバイスがありません");
    return text;
}

QString backendName()
{
    const QString chosen = qEnvironmentVariable("QT_MEDIA_BACKEND");
    return chosen.isEmpty() ? QStringLiteral("gstreamer") : chosen; // Qt's own default
}

// The backend's plugin file, found the way Qt finds it; empty when it is not there.
QString backendPlugin()
{
    const QString file = QStringLiteral("/multimedia/lib%1mediaplugin.so").arg(backendName());
    for (const QString &dir : QCoreApplication::libraryPaths()) {
        if (QFileInfo::exists(dir + file))
            return dir + file;
    }
    return {};
}

} // namespace

void TMediaPlayer::ConfigureProcess()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // Qt 6.4's FFmpeg backend writes ">>>> listing codecs" and "Checking HW acceleration" with
    // plain qDebug(); QT_LOGGING_RULES still turns them back on.
    if (backendName() == u"ffmpeg")
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // Each clip gets new decoder threads; with an arena each, the freed frames of earlier clips
    // would stay with the process and its memory grow from showing to showing.
    mallopt(M_ARENA_MAX, 1);
}

TMediaPlayer::TMediaPlayer(QObject *parent)
    : QObject(parent), m_converter(std::make_unique<FrameConverter>())
{
    if (parent && parent->isWidgetType())
        parent->installEventFilter(this);
}

bool TMediaPlayer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == parent()) {
        watched->removeEventFilter(this);
        // Once this paint is on the screen.
        QTimer::singleShot(0, this, &TMediaPlayer::prepareBackend);
    }
    return QObject::eventFilter(watched, event);
}

void TMediaPlayer::prepareBackend()
{
    if (m_player || m_backendLoader.joinable())
        return;
    const QString plugin = backendPlugin();
    if (plugin.isEmpty())
        return;
    m_backendLoader = std::thread([this, file = QFile::encodeName(plugin)] {
        // Stays loaded, as Qt keeps it: Qt's own load of it then finds it linked already.
        dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
        FrameConverter::Load();
        QMetaObject::invokeMethod(this, &TMediaPlayer::warmUp, Qt::QueuedConnection);
    });
}

void TMediaPlayer::warmUp()
{
    createBackend();
    if (m_warmUpClip.isEmpty() || m_state != State::Closed)
        return;
    // A player of its own, which goes once the clip is open: nothing of it reaches the display.
    m_warmUpBuffer = new QBuffer(this);
    m_warmUpBuffer->setData(QByteArray::fromRawData(m_warmUpClip.data(), m_warmUpClip.size()));
    m_warmUpBuffer->open(QIODevice::ReadOnly);
    m_warmUpPlayer = new QMediaPlayer(this);
    const auto done = [this] {
        if (m_warmUpPlayer->mediaStatus() != QMediaPlayer::LoadingMedia)
            QMetaObject::invokeMethod(this, &TMediaPlayer::endWarmUp, Qt::QueuedConnection);
    };
    connect(m_warmUpPlayer, &QMediaPlayer::mediaStatusChanged, this, done);
    connect(m_warmUpPlayer, &QMediaPlayer::errorOccurred, this, done);
    m_warmUpPlayer->setSourceDevice(m_warmUpBuffer, QUrl(QStringLiteral("warm-up.wmv")));
    done();
}

void TMediaPlayer::endWarmUp()
{
    if (!m_warmUpPlayer)
        return;
    m_warmUpPlayer->disconnect(this);
    // Emptied before it goes, as every player here is: Qt 6.4's GStreamer player destroyed with
    // its decoder still in place handles that decoder's signals half destroyed, and crashes.
    m_warmUpPlayer->setSource(QUrl());
    delete m_warmUpPlayer;
    delete m_warmUpBuffer;
}

TMediaPlayer::~TMediaPlayer()
{
    if (m_backendLoader.joinable())
        m_backendLoader.join();
    endWarmUp();
    m_completionPending = false;
    // The player first, so no frame arrives on its thread while the rest goes away.
    m_player.reset();
    m_sink.reset();
}

void TMediaPlayer::createBackend()
{
    if (m_player)
        return;
    m_player = std::make_unique<QMediaPlayer>();
    m_sink = std::make_unique<QVideoSink>();
    m_player->setVideoSink(m_sink.get());
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            &TMediaPlayer::onMediaStatusChanged);
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, &TMediaPlayer::onError);
    // Direct: with some backends frames come on the decoder's thread, which then also converts.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, &TMediaPlayer::onFrame,
            Qt::DirectConnection);
}

void TMediaPlayer::Open()
{
    // Open waits in an event loop; a completion of the playback it cuts short comes after it.
    m_holdCompletion = true;
    Close();
    createBackend();
    m_lastError.clear();
    m_state = State::Opening;
    ++m_generation;
    m_player->setSource(QUrl::fromLocalFile(QFileInfo(m_fileName).absoluteFilePath()));

    int result = Loaded;
    const auto status = m_player->mediaStatus();
    if (m_player->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia) {
        result = Failed;
    } else if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia) {
        QEventLoop wait;
        m_openWait = &wait;
        QTimer::singleShot(kOpenTimeoutMs, &wait, [&wait] { wait.exit(TimedOut); });
        result = wait.exec(QEventLoop::ExcludeUserInputEvents);
        m_openWait = nullptr;
    }

    m_holdCompletion = false;
    releaseHeldCompletion();
    if (result != Loaded) {
        const QString error = m_player->errorString();
        m_player->setSource(QUrl());
        m_state = State::Closed;
        if (result == Quit)
            throw EAbort();
        m_lastError = error.isEmpty() ? QStringLiteral("原因不明のエラー") : error;
        throw Exception(m_lastError);
    }

    m_state = State::Open;
    const QSize frame = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    m_displayRect = frame.isValid() ? QRect(QPoint(0, 0), frame) : QRect();
    updateTarget();
}

// The first result ends the wait: one that comes in the same turn of the loop must not replace it.
void TMediaPlayer::finishOpenWait(int result)
{
    if (m_openWait)
        m_openWait->exit(result);
    m_openWait = nullptr;
}

void TMediaPlayer::releaseHeldCompletion()
{
    if (!m_completionHeld)
        return;
    m_completionHeld = false;
    QMetaObject::invokeMethod(this, &TMediaPlayer::notified, Qt::QueuedConnection);
}

void TMediaPlayer::onMediaStatusChanged()
{
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        finishOpenWait(Loaded);
        return;
    case QMediaPlayer::InvalidMedia:
        finishOpenWait(Failed);
        complete();
        return;
    case QMediaPlayer::EndOfMedia:
        complete();
        // The decoders of the clip before this one were freed when it was opened; between
        // showings is the time to give what they left in the heap back to the system, which
        // the heap does not do by itself for memory below its top.
        malloc_trim(0);
        return;
    case QMediaPlayer::NoMedia:
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        return;
    }
}

void TMediaPlayer::onError()
{
    if (m_player->error() == QMediaPlayer::NoError)
        return;
    m_lastError = m_player->errorString();
    finishOpenWait(Failed);
    complete();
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
    if (m_state != State::Open)
        return;
    m_displayRect = rect;
    updateTarget();
}

void TMediaPlayer::updateTarget()
{
    const bool showing = m_surface && m_state == State::Open && !m_displayRect.isEmpty();
    const qreal ratio = m_display ? m_display->devicePixelRatioF() : 1.0;
    {
        std::lock_guard lock(m_frameMutex);
        m_target = showing ? m_displayRect.size() * ratio : QSize();
        m_targetRatio = ratio;
    }
    if (!m_surface)
        return;
    m_surface->setGeometry(m_displayRect);
    m_surface->setVisible(showing);
    if (showing)
        m_surface->raise();
}

void TMediaPlayer::onFrame(const QVideoFrame &frame)
{
    // The last picture stays when the stream ends, as it does after Stop.
    if (!frame.isValid())
        return;
    const int generation = m_generation;
    QImage picture;
    {
        std::lock_guard lock(m_frameMutex);
        picture = m_converter->convert(frame, m_target, m_targetRatio);
    }
    if (picture.isNull())
        return;
    const qint64 time = frame.startTime();
    if (QThread::currentThread() == thread()) {
        present(picture, time, generation);
    } else {
        QMetaObject::invokeMethod(
            this, [this, picture, time, generation] { present(picture, time, generation); },
            Qt::QueuedConnection);
    }
}

void TMediaPlayer::present(const QImage &picture, qint64 frameTime, int generation)
{
    // A frame still queued from a clip that has been closed since.
    if (generation != m_generation || m_state != State::Open || !m_surface)
        return;
    m_surface->showFrame(picture, frameTime);
}

qint64 TMediaPlayer::PaintedFrameTime() const
{
    return m_surface ? m_surface->frameTime() : -1;
}

void TMediaPlayer::requireOpen() const
{
    if (m_state != State::Open)
        throw Exception(noDeviceText());
}

void TMediaPlayer::Play()
{
    requireOpen();
    complete(); // a playback still running is superseded
    m_completionPending = true;
    if (m_player->position() != 0)
        m_player->setPosition(0);
    m_player->play();
}

void TMediaPlayer::Stop()
{
    requireOpen();
    // Pausing keeps the picture that is showing, as a stopped player does.
    m_player->pause();
    complete();
}

void TMediaPlayer::Close()
{
    // An Open still waiting is cut short: it raises EAbort, so nothing plays after a close.
    if (m_state == State::Opening)
        finishOpenWait(Quit);
    if (m_state != State::Open)
        return;
    m_player->stop();
    complete();
    m_player->setSource(QUrl());
    m_state = State::Closed;
    ++m_generation;
    if (m_surface)
        m_surface->clear();
    updateTarget();
}

void TMediaPlayer::complete()
{
    if (!m_completionPending)
        return;
    m_completionPending = false;
    if (m_holdCompletion) {
        m_completionHeld = true;
        return;
    }
    // Posted, like a window message: it reaches the program from the event loop, never from
    // inside the call that ended the playback.
    QMetaObject::invokeMethod(this, &TMediaPlayer::notified, Qt::QueuedConnection);
}
