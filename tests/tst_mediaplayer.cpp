#include "catalogue.h"
#include "exception.h"
#include "mediaplayer.h"
#include "support/clipdecoder.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QMediaPlayer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kClipKa = 6;
constexpr int kPlayTimeoutMs = 15000;

QString raisedMessage(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

// Files this process holds open whose path ends in name.
int openDescriptorsOn(const QString &name)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().endsWith(QLatin1Char('/') + name))
            ++count;
    }
    return count;
}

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

// Run in a child process whose GStreamer has no decoder for the clips: prints what Open raised.
int openWithoutDecoder(const QString &fileName)
{
    TMediaPlayer player;
    player.SetFileName(fileName);
    const QString message = raisedMessage([&] { player.Open(); });
    std::printf("%s\n%d\n", message.toUtf8().constData(), player.IsOpen() ? 1 : 0);
    return 0;
}

// The player's only children are the warm-up's own player and its buffer: one coming means the
// warm-up has begun, even with a backend that opens the clip before the event loop runs again.
class WarmUpWatch : public QObject
{
public:
    bool begun = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        begun = begun || event->type() == QEvent::ChildAdded;
        return QObject::eventFilter(watched, event);
    }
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
    void openWithoutADecoderRaisesTheMediaText();
    void picturePlaysAtTheDisplayRectangle();
    void warmUpLeavesTheShowingsAlone_data();
    void warmUpLeavesTheShowingsAlone();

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
    const QString message = raisedMessage([&] {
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
    QVERIFY(openDescriptorsOn(QStringLiteral("temp2.wmv")) > 0);

    m_player->SetFileName(QStringLiteral("temp1.wmv"));
    m_player->Open();
    QCOMPARE(openDescriptorsOn(QStringLiteral("temp2.wmv")), 0);

    m_player->Close();
    QCOMPARE(openDescriptorsOn(QStringLiteral("temp1.wmv")), 0);
    QVERIFY(!m_player->IsOpen());
}

void MediaPlayerTest::openOfAMissingFileRaisesTheMediaText()
{
    m_player->SetFileName(QStringLiteral("no-such-clip.wmv"));
    const QString message = raisedMessage([&] { m_player->Open(); });
    QVERIFY(!message.isEmpty());
    QVERIFY(!m_player->IsOpen());
    QCOMPARE(raisedMessage([&] { m_player->Play(); }), u"MCI デバイスがありません"_qs);
}

void MediaPlayerTest::openWithoutADecoderRaisesTheMediaText()
{
    // A real GStreamer set-up in which no element may decode Windows Media Video.
    QProcess child;
    child.setProcessEnvironment(TestFiles::WithoutWmvDecoder());
    child.setWorkingDirectory(m_dir->path());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--open-without-decoder"), QStringLiteral("temp2.wmv")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(!lines[0].isEmpty(), "Open raised no text");
    QCOMPARE(lines[1], u"0"_qs);
}

void MediaPlayerTest::picturePlaysAtTheDisplayRectangle()
{
    QFrame panel;
    panel.setFixedSize(512, 360);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    m_player->Open();
    m_player->SetDisplay(&panel);
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
    m_player->Play();
    // Halfway through, strokes are on the way: a frame the empty box alone would not match.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->PaintedFrameTime() >= 2500000, kPlayTimeoutMs);
    const QImage shown = panel.grab().toImage();
    const qint64 time = m_player->PaintedFrameTime();

    const QImage expected =
        ClipDecoder::FrameAt(QStringLiteral("temp2.wmv"), time, QSize(520, 360));
    QVERIFY(!expected.isNull());
    QCOMPARE(shown.size(), QSize(512, 360));
    const double sameTime = meanDifference(shown, expected.copy(0, 0, 512, 360));
    QVERIFY2(sameTime < 3.0, qPrintable(QString::number(sameTime)));
    // The comparison can tell frames apart.
    const QImage first = ClipDecoder::FrameAt(QStringLiteral("temp2.wmv"), 0, QSize(520, 360));
    QVERIFY(meanDifference(shown, first.copy(0, 0, 512, 360)) > sameTime + 1.0);
}

void MediaPlayerTest::warmUpLeavesTheShowingsAlone_data()
{
    QTest::addColumn<QString>("then");
    QTest::addRow("a showing while it opens") << "show";
    QTest::addRow("the player destroyed while it opens") << "destroy";
}

// The unseen open of the warm-up clip, started by the display's first paint, neither notifies,
// nor shows, nor outlives its player.
void MediaPlayerTest::warmUpLeavesTheShowingsAlone()
{
    QFETCH(QString, then);
    QFrame panel;
    panel.setFixedSize(520, 360);
    m_player = std::make_unique<TMediaPlayer>(&panel);
    const auto beforeThePanel = qScopeGuard([this] { m_player.reset(); });
    m_player->SetFileName(QStringLiteral("temp2.wmv"));
    const QByteArray warmUpClip = TestFiles::Read(QStringLiteral("temp1.wmv"));
    m_player->SetWarmUpClip(warmUpClip);
    QSignalSpy notified(m_player.get(), &TMediaPlayer::notified);
    QSignalSpy painted(m_player.get(), &TMediaPlayer::framePainted);
    WarmUpWatch warmUp;
    m_player->installEventFilter(&warmUp);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_VERIFY(warmUp.begun);

    if (then == u"destroy") {
        m_player.reset();
        QTest::qWait(500); // anything left behind would run now
        return;
    }
    m_player->Open();
    m_player->SetDisplay(&panel);
    m_player->SetDisplayRect(QRect(0, 0, 520, 360));
    QCOMPARE(m_player->DisplayRect(), QRect(0, 0, 520, 360));
    QTest::qWait(300);
    QCOMPARE(painted.count(), 0);
    QCOMPARE(notified.count(), 0);
    m_player->Play();
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, kPlayTimeoutMs);
    QVERIFY(m_player->PaintedFrameTime() >= 4000000);
    QVERIFY(m_player->findChild<QMediaPlayer *>() == nullptr);
    QTest::qWait(500);
    QCOMPARE(notified.count(), 1);
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--open-without-decoder") == 0) {
        QApplication app(argc, argv);
        return openWithoutDecoder(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    MediaPlayerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mediaplayer.moc"
