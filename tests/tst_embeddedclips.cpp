// The clips as the program gets them: built into its resources, read back with libavformat.
#include "clipencoder.h"
#include "clipfile.h"
#include "clipresources.h"
#include "clipscene.h"
#include "descriptor.h"
#include "filehandle.h"
#include "kanatable.h"
#include "support/ink.h"

#include "support/asf.h"
#include "support/clipdecoder.h"
#include "support/edition.h"
#include "support/testfiles.h"

#include <QFile>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace Qt::StringLiterals;

namespace {

const QString kSvgDir = QStringLiteral(KANJIVG_DIR);
constexpr int kKa = 6;

QByteArray resourceBytes(int clip)
{
    QFile file(ClipResources::path(clip));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class EmbeddedClipTest : public QObject
{
    Q_OBJECT

private slots:
    void everyClipIsStoredUncompressed();
    void everyClipIsTitledWithItsKana_data();
    void everyClipIsTitledWithItsKana();
    void asfLayout_data();
    void asfLayout();
    void decodesKa();
    void sameInputSameBytes();
    void warmUpClipIsOfTheClipsKind();
    void warmUpClipReadsWholeFromAPipe();
};

void EmbeddedClipTest::everyClipIsStoredUncompressed()
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        const QResource resource(ClipResources::path(n));
        const QString name = resource.fileName();
        QVERIFY2(resource.isValid(), qPrintable(name));
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        QVERIFY2(resource.size() > 10'000, qPrintable(name));
        QVERIFY2(resource.uncompressedData().startsWith(Asf::kHeaderObject), qPrintable(name));
    }
}

// The clip stored under a row's name is that row's kana, not a neighbour's: each file is
// titled with the character it was drawn from.
void EmbeddedClipTest::everyClipIsTitledWithItsKana_data()
{
    QTest::addColumn<int>("clip");
    for (int n = 1; n <= RSMaxNum; ++n)
        QTest::addRow("%d %s", n, qPrintable(ResourceName(n))) << n;
}

void EmbeddedClipTest::everyClipIsTitledWithItsKana()
{
    QFETCH(int, clip);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(u"clip.wmv"_s);
    QVERIFY(TestFiles::Write(fileName, resourceBytes(clip)));
    QCOMPARE(ClipDecoder::Title(fileName), QString(QChar(KanaRowOf(clip).kana)));
}

void EmbeddedClipTest::asfLayout_data()
{
    QTest::addColumn<int>("clip");
    for (int n = 1; n <= RSMaxNum; ++n)
        QTest::addRow("%s", KanaRowOf(n).clipName) << n;
}

// Header, data in fixed 8000-byte packets, a simple index with an entry a second, then nothing.
void EmbeddedClipTest::asfLayout()
{
    QFETCH(int, clip);
    const QByteArray file = resourceBytes(clip);
    QVERIFY(file.size() > 1000);

    const Asf::Layout asf = Asf::Parse(file);
    QVERIFY2(asf.error.isEmpty(), qPrintable(asf.error));
    QCOMPARE(asf.packetSize, quint32(ClipEncoder::kPacketSize));
    QCOMPARE(quint64(asf.dataSize), 50 + asf.packets * ClipEncoder::kPacketSize);
    QCOMPARE(asf.indexAt, asf.dataAt + asf.dataSize);
    QCOMPARE(asf.indexInterval, quint64(10'000'000)); // 100-ns units: one second
    // The entries span the play duration, which counts the muxer's preroll as well.
    const auto entries = quint32(asf.indexedPackets.size());
    const double playSeconds = double(asf.playDuration) / 1e7;
    QVERIFY2(entries >= 5 && qAbs(entries - playSeconds) <= 2,
             qPrintable(u"%1 entries for %2 s"_s.arg(entries).arg(playSeconds)));
    QCOMPARE(asf.indexAt + 56 + qsizetype(entries) * 6, file.size());
    for (quint32 e = 0; e < entries; ++e) {
        QVERIFY(asf.indexedPackets[e] < asf.packets);
        if (e > 0)
            QVERIFY(asf.indexedPackets[e] >= asf.indexedPackets[e - 1]);
    }
}

void EmbeddedClipTest::decodesKa()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(u"ka.wmv"_s);
    QVERIFY(TestFiles::Write(fileName, resourceBytes(kKa)));

    const ClipDecoder::Clip clip = ClipDecoder::Decode(fileName);
    QCOMPARE(clip.streams, 1);
    QCOMPARE(clip.codec, u"wmv1"_s);
    QCOMPARE(clip.size, QSize(1040, 720));
    QCOMPARE(clip.packetSize, unsigned(ClipEncoder::kPacketSize));
    QVERIFY2(qAbs(clip.fps - 30) < 0.1, qPrintable(QString::number(clip.fps)));
    QVERIFY2(qAbs(clip.seconds - 5) < 0.2, qPrintable(QString::number(clip.seconds)));
    QVERIFY2(clip.frames.size() >= 148 && clip.frames.size() <= 151,
             qPrintable(QString::number(clip.frames.size())));

    const QPoint ink =
        Ink::first(clip.frames.first(), ClipScene::kBox.toRect().adjusted(4, 4, -4, -4));
    QVERIFY2(ink.x() < 0, qPrintable(u"ink at %1,%2"_s.arg(ink.x()).arg(ink.y())));

    const ClipScene scene = ClipScene::forClip(kKa, kSvgDir);
    QCOMPARE(scene.strokes().size(), TestEdition::Strokes(kKa - 1));
    const QString missing = Ink::missingAlong(clip.frames.last(), scene.strokes());
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

// The build embeds what a fresh encode writes, byte for byte: nothing in the file depends on
// the time, the machine's state or the output path.
void EmbeddedClipTest::sameInputSameBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(u"again.wmv"_s);
    ClipFile::write(kKa, kSvgDir, fileName);

    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == resourceBytes(kKa));
}

// What the engine warms up on is what a showing decodes: the same container, codec, frame size
// and rate, a key frame and frames predicted from it, with ink that grows.
void EmbeddedClipTest::warmUpClipIsOfTheClipsKind()
{
    const QByteArray bytes = ClipResources::warmUpClip();
    QVERIFY(bytes.startsWith(Asf::kHeaderObject));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(u"warm-up.wmv"_s);
    QVERIFY(TestFiles::Write(fileName, bytes));

    const ClipDecoder::Clip clip = ClipDecoder::Decode(fileName);
    QCOMPARE(clip.streams, 1);
    QCOMPARE(clip.codec, u"wmv1"_s);
    QCOMPARE(clip.size, ClipScene::kFrameSize);
    QCOMPARE(clip.packetSize, unsigned(ClipEncoder::kPacketSize));
    // Told from so few frames, the rate is near the clips' only.
    QVERIFY2(qAbs(clip.fps - Timeline::kFps) < 1, qPrintable(QString::number(clip.fps)));
    QVERIFY2(clip.frames.size() >= 3, qPrintable(QString::number(clip.frames.size())));
    const QRect box = ClipScene::kBox.toRect();
    const QPoint firstInk = Ink::first(clip.frames.first(), box);
    const QPoint lastInk = Ink::first(clip.frames.last(), box);
    QVERIFY2(firstInk.x() >= 0 && lastInk.x() >= 0, "no ink in the box");
    const QPoint tip(box.center().x() + box.width() / 8, box.center().y());
    QVERIFY(!Ink::isDark(clip.frames.first().pixel(tip)));
    QVERIFY(Ink::isDark(clip.frames.last().pixel(tip)));
}

// The engine reads the warm-up clip from a pipe that holds it whole, with no writer behind it:
// one the size of a system's default pipe (64 KiB on Linux) needs no resizing anywhere.
void EmbeddedClipTest::warmUpClipReadsWholeFromAPipe()
{
    const QByteArray bytes = ClipResources::warmUpClip();
    QVERIFY2(bytes.size() <= 65536, qPrintable(QString::number(bytes.size())));
    FileHandle pipe = ReadableBytes(bytes);
    QVERIFY(pipe.isValid());
    DescriptorReader reader;
    reader.reset(pipe.release());
    QByteArray read;
    char buffer[4096];
    for (;;) {
        const std::int64_t n = reader.read(buffer, sizeof buffer);
        QVERIFY(n >= 0);
        if (n == 0)
            break;
        read.append(buffer, qsizetype(n));
    }
    QVERIFY(read == bytes);
}

QTEST_MAIN(EmbeddedClipTest)
#include "tst_embeddedclips.moc"
