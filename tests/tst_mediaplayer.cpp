#include "catalogue.h"
#include "clipencoder.h"
#include "exception.h"
#include "mediaplayer.h"
#include "support/clipdecoder.h"
#include "support/processinfo.h"
#include "support/raisedmessage.h"
#include "support/stalledpipe.h"
#include "support/storedclip.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QPainter>
#include <QPalette>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <optional>

#ifdef Q_OS_WIN
#include "support/heldfile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#endif

namespace {

constexpr int kClipKa = 6;
constexpr int kPlayTimeoutMs = 15000;

double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            sum += qAbs(qRed(p[col]) - qRed(q[col])) + qAbs(qGreen(p[col]) - qGreen(q[col])) +
                   qAbs(qBlue(p[col]) - qBlue(q[col]));
        }
    }
    return double(sum) / (3.0 * x.width() * x.height());
}

// How many descriptors this process has open on a file of that name (Linux's /proc); on Windows 1
// while anything has the file open, 0 when nothing has. -1 when it cannot be told.
int openOn(const QString &fileName)
{
#ifdef Q_OS_WIN
    const std::optional<bool> open = Faults::IsOpenAnywhere(fileName);
    return open ? int(*open) : -1;
#else
    return ProcessInfo::OpenDescriptorsOn(fileName);
#endif
}

// Records the clip times of the pictures the player paints.
struct PaintLog
{
    explicit PaintLog(TMediaPlayer &player)
    {
        QObject::connect(&player, &TMediaPlayer::framePainted, &player,
                         [this](qint64 time) { times << time; });
    }
    QList<qint64> times;
};

} // namespace

class MediaPlayerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openReadsTheClipsOwnFrame();
    void playEndsWithExactlyOneNotification();
    void everyCutShortPlaybackNotifiesOnce_data();
    void everyCutShortPlaybackNotifiesOnce();
    void operationsWithoutAClipRaise_data();
    void operationsWithoutAClipRaise();
    void openAndCloseReleaseTheFile();
    void openOfAMissingFileRaisesTheMediaText();
    void picturePlaysAtTheDisplayRectangle();
    void nothingShowsBeforeTheFirstFrame();
    void whatTheDisplayHoldsStaysOverThePicture_data();
    void whatTheDisplayHoldsStaysOverThePicture();
    void playAgainStartsFromTheFirstFrame();
    void lateFramesAreSkippedNotDelayed();
    void oneFailureNeverSticks_data();
    void oneFailureNeverSticks();
    void aFileWrittenAnewPlaysItsNewContent_data();
    void aFileWrittenAnewPlaysItsNewContent();
    void theWrittenFilePlaysWhateverTheNameHoldsNow();
    void aClipPlaysForItsOwnLength();
    void nothingWaitsForAStalledRead_data();
    void nothingWaitsForAStalledRead();

private:
    void showIn(QFrame &panel);
    void expectPictureOf(QFrame &panel, const QString &file);

private:
    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<TMediaPlayer> m_player;
};

void MediaPlayerTest::initTestCase()
{
    OpenClips();
}

void MediaPlayerTest::init()
{
    m_dir.emplace();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    WriteClip(kClipKa, QStringLiteral("temp2.wmv"));
    WriteClip(kClipKa + 1, QStringLiteral("temp1.wmv"));
    m_player = std::make_unique<TMediaPlayer>();
    m_player->SetFileName(QStringLiteral("temp2.wmv"));
}

void MediaPlayerTest::cleanup()
{
    m_player.reset();
    TestFiles::LeaveAndRemove(m_dir);
}

void MediaPlayerTest::openReadsTheClipsOwnFrame()
{
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    m_player->Open();
    QVERIFY(m_player->IsOpen());
    QCOMPARE(m_player->DisplayRect(), QRect(0, 0, 1040, 720));

    // Again after the picture was moved: every Open reads the clip's own frame.
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
    m_player->SetFileName(QStringLiteral("temp1.wmv"));
    m_player->Open();
    QCOMPARE(m_player->DisplayRect(), QRect(0, 0, 1040, 720));
    QTest::qWait(200);
    QCOMPARE(notified.count(), 0);
}

void MediaPlayerTest::playEndsWithExactlyOneNotification()
{
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    m_player->Open();
    m_player->Play();
    QCOMPARE(notified.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, kPlayTimeoutMs);
    QVERIFY(m_player->PaintedFrameTime() < 0); // no display was ever set
    QTest::qWait(500);
    QCOMPARE(notified.count(), 1);
    QVERIFY(m_player->IsOpen()); // the clip stays open after its end
}

void MediaPlayerTest::everyCutShortPlaybackNotifiesOnce_data()
{
    QTest::addColumn<QString>("cut");
    QTest::addColumn<int>("plays");
    QTest::addRow("stopped") << "stop" << 1;
    QTest::addRow("closed") << "close" << 1;
    QTest::addRow("superseded by Play") << "play" << 2;
    QTest::addRow("superseded by Open") << "open" << 1;
}

void MediaPlayerTest::everyCutShortPlaybackNotifiesOnce()
{
    QFETCH(QString, cut);
    QFETCH(int, plays);
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    m_player->Open();
    m_player->Play();
    QTest::qWait(300);
    if (cut == u"stop") {
        m_player->Stop();
    } else if (cut == u"close") {
        m_player->Close();
    } else if (cut == u"play") {
        m_player->Play();
    } else {
        m_player->SetFileName(QStringLiteral("temp1.wmv"));
        m_player->Open();
    }
    // Never from inside the call: it comes through the event loop.
    QCOMPARE(notified.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, 2000);
    if (plays == 2) {
        QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 2, kPlayTimeoutMs);
    }
    QTest::qWait(cut == u"play" ? 300 : 6000);
    QCOMPARE(notified.count(), plays);
}

void MediaPlayerTest::operationsWithoutAClipRaise_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("openedBefore");
    QTest::addRow("Stop before any Open") << "stop" << false;
    QTest::addRow("Play before any Open") << "play" << false;
    QTest::addRow("Stop after Close") << "stop" << true;
    QTest::addRow("Play after Close") << "play" << true;
}

void MediaPlayerTest::operationsWithoutAClipRaise()
{
    QFETCH(QString, operation);
    QFETCH(bool, openedBefore);
    if (openedBefore) {
        m_player->Open();
        m_player->Close();
    }
    const QString message = RaisedMessage([&] {
        if (operation == u"stop")
            m_player->Stop();
        else
            m_player->Play();
    });
    QCOMPARE(message, u"MCI デバイスがありません"_qs);
    m_player->Close(); // nothing open: does nothing
    QVERIFY(!m_player->IsOpen());
}

void MediaPlayerTest::openAndCloseReleaseTheFile()
{
    m_player->Open();
    m_player->Play();
    QTest::qWait(300);
    QVERIFY(openOn(QStringLiteral("temp2.wmv")) > 0);

    m_player->SetFileName(QStringLiteral("temp1.wmv"));
    m_player->Open();
    QCOMPARE(openOn(QStringLiteral("temp2.wmv")), 0);

    m_player->Close();
    QCOMPARE(openOn(QStringLiteral("temp1.wmv")), 0);
    QVERIFY(!m_player->IsOpen());
}

void MediaPlayerTest::openOfAMissingFileRaisesTheMediaText()
{
    m_player->SetFileName(QStringLiteral("no-such-clip.wmv"));
    const QString message = RaisedMessage([&] { m_player->Open(); });
    QVERIFY(!message.isEmpty());
    QVERIFY(!m_player->IsOpen());
    QCOMPARE(RaisedMessage([&] { m_player->Play(); }), u"MCI デバイスがありません"_qs);
}

void MediaPlayerTest::showIn(QFrame &panel)
{
    panel.setFixedSize(512, 360);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    m_player->Open();
    m_player->SetDisplay(&panel);
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
}

// What the panel shows is the clip's frame at the time painted last, decoded independently.
void MediaPlayerTest::expectPictureOf(QFrame &panel, const QString &file)
{
    const QImage shown = panel.grab().toImage();
    const qint64 time = m_player->PaintedFrameTime();
    const QImage expected = ClipDecoder::FrameAt(file, time, QSize(520, 360));
    QVERIFY(!expected.isNull());
    QCOMPARE(shown.size(), QSize(512, 360));
    const double sameTime = meanDifference(shown, expected.copy(0, 0, 512, 360));
    QVERIFY2(sameTime < 3.0, qPrintable(QString::number(sameTime)));
    // The comparison can tell frames apart.
    const QImage first = ClipDecoder::FrameAt(file, 0, QSize(520, 360));
    QVERIFY(meanDifference(shown, first.copy(0, 0, 512, 360)) > sameTime + 1.0);
}

void MediaPlayerTest::picturePlaysAtTheDisplayRectangle()
{
    QFrame panel;
    showIn(panel);
    m_player->Play();
    // Halfway through, strokes are on the way: a frame the empty box alone would not match.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->PaintedFrameTime() >= 2500000, kPlayTimeoutMs);
    expectPictureOf(panel, QStringLiteral("temp2.wmv"));
}

// Until the clip's first frame is ready the display window shows its own background: no black
// or other picture in between.
void MediaPlayerTest::nothingShowsBeforeTheFirstFrame()
{
    QFrame panel;
    const QImage background = [&] {
        panel.setFixedSize(512, 360);
        return panel.grab().toImage();
    }();
    PaintLog painted(*m_player);
    showIn(panel);
    const auto *surface = panel.findChild<QWidget *>(QStringLiteral("VideoSurface"));
    QVERIFY(surface);
    QTest::qWait(200);
    QVERIFY(!surface->isVisible());
    QCOMPARE(panel.grab().toImage(), background);

    m_player->Play();
    QTRY_VERIFY_WITH_TIMEOUT(!painted.times.isEmpty(), kPlayTimeoutMs);
    QCOMPARE(painted.times.first(), qint64(0));
    QVERIFY(surface->isVisible());

    // A closed clip leaves the background again, and so does the next one until its first frame.
    m_player->Close();
    QVERIFY(!surface->isVisible());
    m_player->SetFileName(QStringLiteral("temp1.wmv"));
    m_player->Open();
    QVERIFY(!surface->isVisible());
}

void MediaPlayerTest::whatTheDisplayHoldsStaysOverThePicture_data()
{
    QTest::addColumn<bool>("beforeTheDisplayIsSet");
    QTest::addRow("child made before SetDisplay") << true;
    QTest::addRow("child made after SetDisplay") << false;
}

// The display's own children (the practice's view over the panel) are never covered by the
// picture, on the first showing or a later one, and need not raise themselves over it.
void MediaPlayerTest::whatTheDisplayHoldsStaysOverThePicture()
{
    QFETCH(bool, beforeTheDisplayIsSet);
    QFrame panel;
    const auto makeChild = [&panel] {
        auto *child = new QWidget(&panel);
        child->setGeometry(40, 40, 80, 60);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, Qt::red);
        child->setPalette(palette);
        child->setAutoFillBackground(true);
        child->show();
        return child;
    };
    QWidget *child = beforeTheDisplayIsSet ? makeChild() : nullptr;
    showIn(panel);
    if (!child)
        child = makeChild();
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    PaintLog painted(*m_player);
    for (int showing = 1; showing <= 2; ++showing) {
        painted.times.clear();
        m_player->Play();
        QTRY_VERIFY_WITH_TIMEOUT(!painted.times.isEmpty(), kPlayTimeoutMs);
        const QImage shown = panel.grab().toImage();
        QCOMPARE(shown.pixelColor(child->geometry().center()), QColor(Qt::red));
        QVERIFY(shown.pixelColor(10, 10) != QColor(Qt::red));
        QTRY_COMPARE_WITH_TIMEOUT(notified.count(), showing, kPlayTimeoutMs);
        m_player->Close();
        m_player->Open();
    }
}

void MediaPlayerTest::playAgainStartsFromTheFirstFrame()
{
    QFrame panel;
    showIn(panel);
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    PaintLog painted(*m_player);
    for (int play = 1; play <= 2; ++play) {
        painted.times.clear();
        m_player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(notified.count(), play, kPlayTimeoutMs);
        QVERIFY(!painted.times.isEmpty());
        QCOMPARE(painted.times.first(), qint64(0));
        QVERIFY2(painted.times.last() >= 4900000,
                 qPrintable(QString::number(painted.times.last())));
        QVERIFY(std::is_sorted(painted.times.cbegin(), painted.times.cend()));
    }
    expectPictureOf(panel, QStringLiteral("temp2.wmv"));
}

// A GUI thread held up for a while does not hold the clip back: the picture comes back at the
// clip's time by then, past the frames it missed.
void MediaPlayerTest::lateFramesAreSkippedNotDelayed()
{
    QFrame panel;
    showIn(panel);
    PaintLog painted(*m_player);
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    m_player->Play();
    QTRY_VERIFY_WITH_TIMEOUT(m_player->PaintedFrameTime() >= 1000000, kPlayTimeoutMs);
    const qint64 before = m_player->PaintedFrameTime();
    const qsizetype paintedBefore = painted.times.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    QTRY_VERIFY_WITH_TIMEOUT(painted.times.size() > paintedBefore, kPlayTimeoutMs);
    const qint64 after = painted.times.at(paintedBefore);
    QVERIFY2(after - before >= 1200000,
             qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, kPlayTimeoutMs);
    QVERIFY(m_player->PaintedFrameTime() >= 4900000);
}

void MediaPlayerTest::oneFailureNeverSticks_data()
{
    // The bad file is opened where the next good one would be, then the good clip is shown.
    QTest::addColumn<QByteArray>("bytes");
    // How the bad file fails: "open" raises; "decoding" opens, and its playback ends with the
    // engine's text; "end" opens, and its playback ends early, as a clip that ends.
    QTest::addColumn<QString>("failure");
    const QByteArray clip = StoredClipBytes(kClipKa);
    QByteArray garbage(40000, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    // Past the header, every data packet overwritten.
    QByteArray damaged = clip;
    for (qsizetype i = 6000; i < damaged.size(); ++i)
        damaged[i] = garbage[i % garbage.size()];
    QTest::addRow("a file of garbage bytes") << garbage << "open";
    QTest::addRow("an empty file") << QByteArray() << "open";
    QTest::addRow("a clip cut off in its first object") << clip.left(100) << "open";
    // The header whole, the first packet not: reckoned from the header's size (at byte 16), which
    // the clip's title sets, past the data object's own 50 bytes and 65 into the packet.
    const auto headerSize = qsizetype(qFromLittleEndian<quint64>(clip.constData() + 16));
    QTest::addRow("a clip cut off in its first packet")
        << clip.left(headerSize + 50 + 65) << "decoding";
    QTest::addRow("a clip cut off halfway") << clip.left(clip.size() / 2) << "end";
    QTest::addRow("a clip whose packets are damaged") << damaged << "end";
    // What another program may put under the name: a .wmv is read as ASF or not at all.
    QByteArray png;
    {
        QImage picture(1040, 720, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    QTest::addRow("a picture in another format") << png << "open";
}

void MediaPlayerTest::oneFailureNeverSticks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    QVERIFY(TestFiles::Write(QStringLiteral("bad.wmv"), bytes));
    QFrame panel;
    showIn(panel);
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    m_player->SetFileName(QStringLiteral("bad.wmv"));
    const QString raised = RaisedMessage([&] { m_player->Open(); });
    QCOMPARE(raised.isEmpty(), failure != u"open");
    QCOMPARE(m_player->IsOpen(), failure != u"open");
    if (failure == u"open") {
        QCOMPARE(m_player->LastError(), raised);
    } else {
        m_player->Play();
        QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, kPlayTimeoutMs);
        QCOMPARE(m_player->LastError().isEmpty(), failure == u"end");
    }

    m_player->SetFileName(QStringLiteral("temp2.wmv"));
    m_player->Open();
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
    QCOMPARE(m_player->DisplayRect(), QRect(0, 0, 520, 360));
    notified.clear();
    m_player->Play();
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, kPlayTimeoutMs);
    QVERIFY(m_player->PaintedFrameTime() >= 4900000);
    expectPictureOf(panel, QStringLiteral("temp2.wmv"));
}

void MediaPlayerTest::aFileWrittenAnewPlaysItsNewContent_data()
{
    QTest::addColumn<bool>("deletedFirst");
    QTest::addRow("replaced") << false;
    QTest::addRow("deleted, then written again") << true;
}

// The show command writes its file anew before every Open: what plays is what it wrote, never
// what the same name held the time before.
void MediaPlayerTest::aFileWrittenAnewPlaysItsNewContent()
{
    QFETCH(bool, deletedFirst);
    WriteClip(kClipKa, QStringLiteral("ka.wmv"));
    QFrame panel;
    showIn(panel);
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    m_player->Play();
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, kPlayTimeoutMs);
    m_player->SetFileName(QStringLiteral("temp1.wmv"));
    m_player->Open();

    constexpr int kClipNu = 23; // ヌ: unlike カ in every later frame
    if (deletedFirst) {
        QVERIFY(QFile::remove(QStringLiteral("temp2.wmv")));
        m_player->SetFileName(QStringLiteral("temp2.wmv"));
        QVERIFY(!RaisedMessage([&] { m_player->Open(); }).isEmpty());
    }
    WriteClip(kClipNu, QStringLiteral("temp2.wmv"));
    m_player->SetFileName(QStringLiteral("temp2.wmv"));
    m_player->Open();
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
    m_player->Play();
    QTRY_VERIFY_WITH_TIMEOUT(m_player->PaintedFrameTime() >= 3000000, kPlayTimeoutMs);
    expectPictureOf(panel, QStringLiteral("temp2.wmv"));
    // And not カ's: the two clips differ there.
    const qint64 time = m_player->PaintedFrameTime();
    const QImage ka = ClipDecoder::FrameAt(QStringLiteral("ka.wmv"), time, QSize(520, 360));
    QVERIFY(meanDifference(panel.grab().toImage(), ka.copy(0, 0, 512, 360)) > 3.0);
}

// Another copy of the program writes the same name between this one's write and its Open: the
// player still shows what this copy wrote.
void MediaPlayerTest::theWrittenFilePlaysWhateverTheNameHoldsNow()
{
#ifdef Q_OS_WIN
    if (!Faults::ReplacesOpenFiles())
        QSKIP("this system renames no file over an open one (Wine, Windows before 10 1607, a file "
              "system without POSIX semantics): the other copy's write is refused");
#endif
    constexpr int kClipNu = 23;
    FileHandle written = WriteClip(kClipKa, QStringLiteral("temp2.wmv"));
    WriteClip(kClipNu, QStringLiteral("temp2.wmv"));
    WriteClip(kClipKa, QStringLiteral("ka.wmv"));
    QFrame panel;
    panel.setFixedSize(512, 360);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    m_player->SetFileName(QStringLiteral("temp2.wmv"), std::move(written));
    m_player->Open();
    m_player->SetDisplay(&panel);
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
    m_player->Play();
    QTRY_VERIFY_WITH_TIMEOUT(m_player->PaintedFrameTime() >= 3000000, kPlayTimeoutMs);
    expectPictureOf(panel, QStringLiteral("ka.wmv"));
    const qint64 time = m_player->PaintedFrameTime();
    const QImage nu = ClipDecoder::FrameAt(QStringLiteral("temp2.wmv"), time, QSize(520, 360));
    QVERIFY(meanDifference(panel.grab().toImage(), nu.copy(0, 0, 512, 360)) > 3.0);
}

// A clip of our own encoder at 4 frames a second, eight frames: it lasts its two seconds, its
// last frame held for its own quarter second, not for a thirtieth.
void MediaPlayerTest::aClipPlaysForItsOwnLength()
{
#ifdef Q_OS_WIN
    // The FFmpeg for Windows decodes only: the clips come built into the program.
    if (!avcodec_find_encoder(AV_CODEC_ID_WMV1) || !av_guess_format("asf", nullptr, nullptr))
        QSKIP("this FFmpeg has no WMV1 encoder or no ASF muxer to make a clip of its own with");
#endif
    constexpr int kFps = 4;
    constexpr int kFrames = 8;
    {
        ClipEncoder encoder(QStringLiteral("slow.wmv"), QSize(320, 240), kFps, u"slow"_qs);
        for (int n = 0; n < kFrames; ++n) {
            QImage frame(320, 240, QImage::Format_RGB32);
            frame.fill(Qt::white);
            QPainter(&frame).fillRect(0, 0, 40 * n + 40, 240, Qt::black);
            encoder.addFrame(frame);
        }
        encoder.finish();
    }
    QFrame panel;
    panel.setFixedSize(160, 120);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    PaintLog painted(*m_player);
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    m_player->SetFileName(QStringLiteral("slow.wmv"));
    m_player->Open();
    m_player->SetDisplay(&panel);
    m_player->SetDisplayRect(QRect(0, 0, 160, 120));
    // From the press and from the first picture on the screen, each to the notification as it
    // arrives: the player's clock starts with its first frame, so what a loaded machine adds
    // before that (the reading, the first decoding) is no part of the clip's time on the screen.
    QElapsedTimer sincePlay;
    QElapsedTimer sinceFirstPicture;
    qint64 lasted = -1;
    qint64 shown = -1;
    connect(m_player.get(), &TMediaPlayer::framePainted, this, [&] {
        if (!sinceFirstPicture.isValid())
            sinceFirstPicture.start();
    });
    connect(m_player.get(), &TMediaPlayer::notified, this, [&] {
        lasted = sincePlay.elapsed();
        shown = sinceFirstPicture.isValid() ? sinceFirstPicture.elapsed() : -1;
    });
    sincePlay.start();
    m_player->Play();
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, kPlayTimeoutMs);
    QVERIFY(!painted.times.isEmpty());
    QCOMPARE(painted.times.first(), qint64(0));
    QCOMPARE(painted.times.last(), qint64(1000000) * (kFrames - 1) / kFps);
    const qint64 length = 1000 * kFrames / kFps;
    const QString times =
        u"%1 ms from the press, %2 ms from the first picture"_qs.arg(lasted).arg(shown);
    qInfo("%s", qPrintable(times));
    // Load only lengthens a wait, so the press bounds it below (a first picture painted late
    // would shorten it). From the first picture, load adds only the waking of two threads, far
    // less than the half of a frame's turn that is allowed: a frame held a turn too long fails.
    QVERIFY2(lasted >= length - 20, qPrintable(times));
    QVERIFY2(shown < length + 500 / kFps, qPrintable(times));
}

void MediaPlayerTest::nothingWaitsForAStalledRead_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addRow("Stop") << "stop";
    QTest::addRow("Close") << "close";
    QTest::addRow("Open of another clip") << "open";
    QTest::addRow("the picture moved") << "move";
    QTest::addRow("the window's close") << "window";
}

// The clip comes through a pipe that stalls for seconds after its first packets, as a file on a
// hung network share: what the GUI thread asks of the player meanwhile returns before the read.
void MediaPlayerTest::nothingWaitsForAStalledRead()
{
    QFETCH(QString, operation);
    const QByteArray clip = StoredClipBytes(kClipKa);
    const auto headerSize = qsizetype(qFromLittleEndian<quint64>(clip.constData() + 16));
    StalledPipe stalled(clip, headerSize + 50 + 3 * 8000, std::chrono::seconds(4));
    QVERIFY(!stalled.fileName().isEmpty());
    // Whatever fails, the pipe's writer is not left waiting for a reader that no longer reads.
    const auto letGo = qScopeGuard([&] {
        if (m_player)
            m_player->Close();
    });

    QFrame panel;
    panel.setFixedSize(512, 360);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    std::optional<QSignalSpy> notified(std::in_place, m_player.get(), &TMediaPlayer::notified);
    m_player->SetFileName(stalled.fileName());
    m_player->Open();
    m_player->SetDisplay(&panel);
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
    m_player->Play();
    // Its first packets hold less than a second of frames: by now the worker waits in a read.
    QTest::qWait(1500);
    QVERIFY(!stalled.stallOver());
    const qint64 paintedBefore = m_player->PaintedFrameTime();
    QVERIFY(paintedBefore >= 0);
    QVERIFY(stalled.readerHoldsIt());

    QElapsedTimer call;
    call.start();
    if (operation == u"stop") {
        m_player->Stop();
    } else if (operation == u"close") {
        m_player->Close();
    } else if (operation == u"open") {
        m_player->SetFileName(QStringLiteral("temp1.wmv"));
        m_player->Open();
    } else if (operation == u"move") {
        m_player->SetDisplayRect(QRect(0, 0, 260, 180));
    } else {
        // As the window's own close does it: the shutdown step, then the player goes.
        m_player->Stop();
        m_player->Close();
        m_player.reset();
    }
    const qint64 took = call.nsecsElapsed();
    QVERIFY2(!stalled.stallOver(), "the GUI thread waited for the stalled read");
    qInfo("%s returned in %.3f ms during the stalled read", QTest::currentDataTag(),
          double(took) / 1e6);
    if (operation != u"stop" && operation != u"move") {
        // A POSIX system lets go of the file within the call, Windows once the read the call
        // ended has returned.
#ifdef Q_OS_WIN
        QTRY_VERIFY_WITH_TIMEOUT(!stalled.readerHoldsIt(), 2000);
        QVERIFY(!stalled.stallOver());
#else
        QVERIFY(!stalled.readerHoldsIt());
#endif
    }
    if (operation == u"window") {
        m_player = std::make_unique<TMediaPlayer>();
        notified.emplace(m_player.get(), &TMediaPlayer::notified);
        m_player->SetDisplay(&panel);
    } else if (operation != u"move") {
        QTRY_COMPARE_WITH_TIMEOUT(notified->count(), 1, 2000);
    }

    // Once the read comes back all goes on as before.
    QTRY_VERIFY_WITH_TIMEOUT(stalled.stallOver(), 10000);
    if (operation == u"move") {
        QTRY_COMPARE_WITH_TIMEOUT(notified->count(), 1, kPlayTimeoutMs);
        QVERIFY(m_player->PaintedFrameTime() > paintedBefore);
        return;
    }
    notified->clear();
    if (operation != u"open") {
        m_player->SetFileName(QStringLiteral("temp2.wmv"));
        m_player->Open();
    }
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
    m_player->Play();
    QTRY_COMPARE_WITH_TIMEOUT(notified->count(), 1, kPlayTimeoutMs);
    QVERIFY(m_player->PaintedFrameTime() >= 4900000);
    expectPictureOf(panel, m_player->FileName());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MediaPlayerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediaplayer.moc"
