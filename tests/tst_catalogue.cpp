/*
 * Checks the catalogue of kana clips: which row and list text belong to which number, where the
 * bytes of the open streams lie, and what gets written to disk. The catalogue is state shared by
 * the whole run: initTestCase() opens it and measures the memory that costs, the tests read its
 * streams through RSKata, and cleanupTestCase() releases it. The two tests that release it
 * themselves open it again, because later steps count on open streams. init() makes a new scratch
 * directory the current one, so a bare name such as temp2.wmv lands there.
 */
#include "catalogue.h"
#include "clipresources.h"
#include "exception.h"
#include "support/asf.h"
#include "support/edition.h"
#include "support/processinfo.h"
#include "support/raisedmessage.h"
#include "support/storedclip.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#ifdef Q_OS_LINUX
#include "support/faults.h"
#endif
#ifdef Q_OS_WIN
#include "support/heldfile.h"

#include <qt_windows.h>
#endif

namespace {

// Resident kB of the pages that hold the open clips, from the first clip's start to the last one's
// end.
qint64 residentClipKb()
{
    // With no span there is nothing to measure, and -1 makes the callers' "at least 0" check fail,
    // where 0 would pass as a very good result.
    const QByteArrayView span = OpenClipsSpan();
    return span.isNull() ? -1 : ProcessInfo::ResidentKb(span.data(), span.data() + span.size());
}

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void listPositionMapsToItsRow_data();
    void listPositionMapsToItsRow();
    void namesAndListTextsAreDistinct();
    void openingCopiesNothing();
    void everyStreamIsItsRowsClip();
    void everyClipIsACompleteAsfFile_data();
    void everyClipIsACompleteAsfFile();
    void clipsAreLookedUpRegardlessOfCase();
    void missingClipRaisesItsName_data();
    void missingClipRaisesItsName();
    void sameClipTwiceGivesIdenticalCopies();
    void writeOverALongerFileLeavesExactlyTheClip();
    void writeIgnoresWhereAReadLeftTheStream();
    void failedWriteNamesTheFullPath();
    void writtenClipsDoNotStayInMemory();
    void releaseDestroysEveryStream();

private:
    // Optional, because the test object lives for the whole run while init() builds a new
    // directory for each test function and each data row.
    std::optional<QTemporaryDir> m_dir;
};

void CatalogueTest::initTestCase()
{
#ifdef Q_OS_LINUX
    // Read before OpenClips(), so that the difference is what opening added. RssAnon counts a
    // process's anonymous pages, not those mapped from a file: clips copied to the heap would show
    // here, clips left in the program's image would not.
    const qint64 anonBefore = ProcessInfo::StatusKb("RssAnon");
    OpenClips();
    const qint64 growth = ProcessInfo::StatusKb("RssAnon") - anonBefore;
    const qint64 clipsResident = residentClipKb();
    qInfo("opening the catalogue: %lld kB of own memory, %lld kB of the clips resident", growth,
          clipsResident);
    // Both limits are in kB, so opening may add just under 1 MiB of own memory.
    QVERIFY2(growth < 1024, qPrintable(QString::number(growth)));
    // Reading each clip's size maps the image around it; those pages go back.
    QVERIFY2(clipsResident >= 0 && clipsResident < 512, qPrintable(QString::number(clipsResident)));
#else
    // What memory the clips take is read from Linux's /proc.
    OpenClips();
#endif
}

void CatalogueTest::init()
{
    m_dir.emplace();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void CatalogueTest::cleanup()
{
    // init() made this the current directory, and Windows does not remove a directory while a
    // process has it as its current one.
    TestFiles::LeaveAndRemove(m_dir);
}

void CatalogueTest::cleanupTestCase()
{
    ReleaseClips();
}

void CatalogueTest::listPositionMapsToItsRow_data()
{
    using TestEdition::ClipName;
    using TestEdition::Kana;
    // Positions count from 0 and clip numbers from 1, so each row's clip number is its position
    // plus one.
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("clipNumber");
    QTest::addColumn<QString>("kana");
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<QString>("reading");
    // The rows sit at the edges of the blocks, 0 to 45 plain, 46 to 65 voiced and 66 to 70
    // half-voiced, and where clip name and reading part: SI is read shi, TU tsu, HU fu and DI ji.
    QTest::addRow("first") << 0 << 1 << Kana(0) << ClipName(u"A"_qs) << "a";
    QTest::addRow("ka") << 5 << 6 << Kana(5) << ClipName(u"KA"_qs) << "ka";
    QTest::addRow("shi") << 11 << 12 << Kana(11) << ClipName(u"SI"_qs) << "shi";
    QTest::addRow("tsu") << 17 << 18 << Kana(17) << ClipName(u"TU"_qs) << "tsu";
    QTest::addRow("fu") << 27 << 28 << Kana(27) << ClipName(u"HU"_qs) << "fu";
    QTest::addRow("wo") << 44 << 45 << Kana(44) << ClipName(u"WO"_qs) << "wo";
    QTest::addRow("n") << 45 << 46 << Kana(45) << ClipName(u"N"_qs) << "n";
    QTest::addRow("first voiced") << 46 << 47 << Kana(46) << ClipName(u"GA"_qs) << "ga";
    QTest::addRow("di") << 57 << 58 << Kana(57) << ClipName(u"DI"_qs) << "ji";
    QTest::addRow("first half-voiced") << 66 << 67 << Kana(66) << ClipName(u"PA"_qs) << "pa";
    QTest::addRow("last") << 70 << 71 << Kana(70) << ClipName(u"PO"_qs) << "po";
}

void CatalogueTest::listPositionMapsToItsRow()
{
    QFETCH(int, position);
    QFETCH(int, clipNumber);
    QFETCH(QString, kana);
    QFETCH(QString, clipName);
    QFETCH(QString, reading);
    // KanaRowOf() takes a clip number, hence the plus one: position 5 asks for row 6, KA.
    const KanaRow &row = KanaRowOf(position + 1);
    QCOMPARE(row.clipNumber, clipNumber);
    QCOMPARE(QString(QChar(row.kana)), kana);
    QCOMPARE(QString::fromLatin1(row.clipName), clipName);
    QCOMPARE(QString::fromLatin1(row.reading), reading);
    // The list text is the kana behind two ideographic spaces (U+3000), not ASCII ones.
    QCOMPARE(ListText(clipNumber), u"\u3000\u3000"_qs + kana);
}

// Every row is one kana of the edition's script and ends its name in the script's tag.
void CatalogueTest::namesAndListTextsAreDistinct()
{
    const QString tag = TestEdition::Text(u"clip name ending"_qs);
    const QStringList letters = TestEdition::Fact(u"letters"_qs);
    // The letters are code points written in hexadecimal. A missing or unreadable entry turns into
    // 0, and with the last letter at 0 the range check below fails instead of passing unnoticed.
    const char16_t first = letters.value(0).toUShort(nullptr, 16);
    const char16_t last = letters.value(1).toUShort(nullptr, 16);
    QSet<QString> names;
    QSet<QString> texts;
    for (int n = 1; n <= RSMaxNum; ++n) {
        names.insert(ResourceName(n));
        texts.insert(ListText(n));
        QVERIFY2(QString::fromLatin1(KanaRowOf(n).clipName).endsWith(tag), KanaRowOf(n).clipName);
        QVERIFY2(KanaRowOf(n).kana >= first && KanaRowOf(n).kana <= last, KanaRowOf(n).clipName);
    }
    // A set keeps equal strings once, so two rows sharing a name or a list text would leave it
    // short of RSMaxNum.
    QCOMPARE(names.size(), RSMaxNum);
    QCOMPARE(texts.size(), RSMaxNum);
}

void CatalogueTest::openingCopiesNothing()
{
    // A stream that held a copy would have its data on the heap, outside the executable's image.
    // RSKata is indexed by clip number, so the loop starts at 1.
    for (int n = 1; n <= RSMaxNum; ++n)
        QVERIFY2(
            ProcessInfo::InExecutableImage(RSKata[static_cast<std::size_t>(n)]->Memory().data()),
            KanaRowOf(n).clipName);
}

// Stream n is the clip stored under row n's name, which the clips' own test checks is that row's
// kana.
void CatalogueTest::everyStreamIsItsRowsClip()
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        const QResource clip(ClipResources::path(n));
        QVERIFY2(clip.isValid(), qPrintable(clip.fileName()));
        // Compares addresses, not contents: the stream has to point at the resource's own bytes.
        // The casts to void pointers give both sides one type.
        QVERIFY2(static_cast<const void *>(RSKata[static_cast<std::size_t>(n)]->Memory().data()) ==
                     static_cast<const void *>(clip.data()),
                 qPrintable(clip.fileName()));
    }
}

void CatalogueTest::everyClipIsACompleteAsfFile_data()
{
    QTest::addColumn<int>("clip");
    // One data row per clip, so a broken clip is reported by its name and the remaining ones are
    // still checked.
    for (int n = 1; n <= RSMaxNum; ++n)
        QTest::addRow("%s", KanaRowOf(n).clipName) << n;
}

// What the catalogue hands out is the whole file, as a player reads it from the start to the end.
void CatalogueTest::everyClipIsACompleteAsfFile()
{
    QFETCH(int, clip);
    const QByteArray bytes = StoredClipBytes(clip);
    const Asf::Layout asf = Asf::Parse(bytes);
    // The parser's error text comes first, as it says what is wrong. A file without packets or
    // with an empty index fails even when the parser reports no error.
    QVERIFY2(asf.error.isEmpty(), qPrintable(asf.error));
    QVERIFY(asf.packets > 0);
    QVERIFY(!asf.indexedPackets.isEmpty());
}

void CatalogueTest::clipsAreLookedUpRegardlessOfCase()
{
    // Clip 6 is KA, so the name as written and its lower-case form both have to lead to what the
    // catalogue holds in RSKata[6].
    TResourceStream asWritten(ClipResources::prefix(), TestEdition::ClipName(u"KA"_qs));
    TResourceStream lower(ClipResources::prefix(), TestEdition::ClipName(u"KA"_qs).toLower());
    QCOMPARE(asWritten.Memory().data(), RSKata[6]->Memory().data());
    QCOMPARE(lower.Memory().data(), RSKata[6]->Memory().data());
}

void CatalogueTest::missingClipRaisesItsName_data()
{
    // The program's clips unloaded from its resources, as a plugin's are when it is unloaded.
    QTest::addColumn<bool>("unloaded");
    // Each row carries its call as a function, because it may run only after the test has put the
    // catalogue into the state the row needs.
    QTest::addColumn<std::function<void()>>("ask");
    QTest::addColumn<QString>("message");
    // The first clip asked for is the first one missing.
    QTest::addRow("clips not in the resources")
        << true << std::function<void()>(OpenClips)
        << TestEdition::ClipName(u"A"_qs) + u" リソースが見つかりません"_qs;
    // Here the resources stay loaded and only the catalogue is closed, so WriteClip() meets an
    // empty slot 6 and has to raise the same message as a failed opening.
    QTest::addRow("clip not opened")
        << false << std::function<void()>([] { WriteClip(6, QStringLiteral("temp2.wmv")); })
        << TestEdition::ClipName(u"KA"_qs) + u" リソースが見つかりません"_qs;
}

// The message names the clip as the catalogue asks for it, not the path it is stored under.
void CatalogueTest::missingClipRaisesItsName()
{
    QFETCH(bool, unloaded);
    QFETCH(std::function<void()>, ask);
    QFETCH(QString, message);
    // The streams point into the resource data, so they go before the clips are unloaded.
    ReleaseClips();
    if (unloaded)
        UnloadEditionClips();
    // A failed QCOMPARE returns from the test at once, so the guard does the restoring. The clips
    // have to be loaded before OpenClips() can find them.
    const auto restore = qScopeGuard([unloaded] {
        if (unloaded)
            LoadEditionClips();
        OpenClips();
    });
    // Proves the set-up itself: clip 1 is gone from the resources in the unloaded row and still
    // there in the other.
    QCOMPARE(QResource(ClipResources::path(1)).isValid(), !unloaded);

    QCOMPARE(RaisedMessage(ask), message);
    // After the failure no stream is left in the first slot, and the current directory is still
    // empty, so the refused WriteClip() made no temp2.wmv.
    QVERIFY(!RSKata[1]);
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void CatalogueTest::sameClipTwiceGivesIdenticalCopies()
{
    WriteClip(6, QStringLiteral("temp1.wmv"));
    // The second write uses the stream the first one has already read, so it matches only if
    // writing starts from the beginning again.
    WriteClip(6, QStringLiteral("temp2.wmv"));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), StoredClipBytes(6));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), StoredClipBytes(6));
}

void CatalogueTest::writeOverALongerFileLeavesExactlyTheClip()
{
    QFile longer(QStringLiteral("temp2.wmv"));
    QVERIFY(longer.open(QIODevice::WriteOnly));
    // The filler has to be longer than clip 20 for this to show anything: if the file were
    // overwritten without being cut, a tail of x bytes would follow the clip.
    longer.write(QByteArray(500000, 'x'));
    longer.close();
    WriteClip(20, QStringLiteral("temp2.wmv"));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), StoredClipBytes(20));
}

void CatalogueTest::writeIgnoresWhereAReadLeftTheStream()
{
    TResourceStream &stream = *RSKata[47];
    char buffer[100];
    // Leaves the shared stream at byte 1100, 1000 from the seek plus 100 read. A write that went
    // on from there would lose the start of the clip, and after the seek to the end further down
    // it would write nothing.
    stream.Seek(1000);
    stream.Read(buffer, sizeof buffer);
    WriteClip(47, QStringLiteral("temp1.wmv"));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), StoredClipBytes(47));
    stream.Seek(stream.Size());
    WriteClip(47, QStringLiteral("temp1.wmv"));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), StoredClipBytes(47));
}

void CatalogueTest::failedWriteNamesTheFullPath()
{
#ifdef Q_OS_LINUX
    SUMIRO_IN_MOUNT_NAMESPACE();
    Faults::UnwritableDirectory unwritable(m_dir->path());
    QVERIFY2(unwritable.error().isEmpty(), qPrintable(unwritable.error()));
#elif defined(Q_OS_WIN)
    // Windows' own: another program plays the file and lets nobody delete it.
    QVERIFY(TestFiles::Write(QStringLiteral("temp2.wmv"), "another program's clip"));
    // Sharing for reading only: while this handle is open, others may open the file to read it but
    // not to write or delete it.
    Faults::HeldFile held(m_dir->filePath(QStringLiteral("temp2.wmv")), FILE_SHARE_READ);
    QVERIFY2(held.error().isEmpty(), qPrintable(held.error()));
#endif
    const QString message = RaisedMessage([] { WriteClip(1, QStringLiteral("temp2.wmv")); });
    // The call passes a bare file name, while the message must show the whole path with the
    // platform's own separators. Some text has to follow this sentence, but its wording is left
    // open.
    const QString expected =
        QStringLiteral("ファイル \"%1\" を作成できません。")
            .arg(QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("temp2.wmv"))));
    QVERIFY2(message.startsWith(expected) && message.size() > expected.size(), qPrintable(message));
}

void CatalogueTest::writtenClipsDoNotStayInMemory()
{
#ifndef Q_OS_LINUX
    QSKIP("the pages of the clips in memory are read from Linux's /proc");
#endif
    qint64 written = 0;
    // Each round overwrites the same file, so the disk holds one clip at a time, while the
    // streams' sizes add up to all that was read.
    for (int n = 1; n <= RSMaxNum; ++n) {
        WriteClip(n, QStringLiteral("temp2.wmv"));
        written += RSKata[static_cast<std::size_t>(n)]->Size();
    }
    // Measured after the last write, so the pages of the last clip count too.
    const qint64 resident = residentClipKb();
    qInfo("after writing %lld kB of clips, %lld kB of them resident", written / 1024, resident);
    QVERIFY2(resident >= 0 && resident < 512, qPrintable(QString::number(resident)));
}

void CatalogueTest::releaseDestroysEveryStream()
{
    ReleaseClips();
    for (int n = 1; n <= RSMaxNum; ++n)
        QVERIFY(!RSKata[static_cast<std::size_t>(n)]);
    // cleanupTestCase() releases the catalogue once more, so it is left open as the other tests
    // leave it. Slot 71 is the last row's, which shows that reopening got to the end.
    OpenClips();
    QVERIFY(RSKata[71]);
}

SUMIRO_TEST_MAIN(CatalogueTest, QCoreApplication)
#include "tst_catalogue.moc"
