#include "catalogue.h"
#include "clipresources.h"
#include "exception.h"
#include "support/faults.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <unistd.h>

namespace {

QByteArray clipBytes(int n)
{
    const QByteArrayView bytes = RSKata[static_cast<std::size_t>(n)]->Memory();
    return QByteArray(bytes.data(), bytes.size());
}

// Resident memory of this process in kB, one line of /proc/self/status. RssAnon is memory of
// the process's own; RssFile counts pages of mapped files, such as the executable's image.
qint64 residentKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Whether address lies in a mapping of the executable file itself.
bool insideExecutableImage(const void *address)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const auto value = reinterpret_cast<quintptr>(address);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || QString::fromLocal8Bit(fields[5]) != exe)
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        if (value >= range[0].toULongLong(nullptr, 16) && value < range[1].toULongLong(nullptr, 16))
            return true;
    }
    return false;
}

// Resident kB of the pages that hold the open clips, from the first clip's start to the last one's
// end, as /proc/self/pagemap tells them (bit 63 of a page's entry: present in memory).
qint64 residentClipKb()
{
    quintptr first = ~quintptr(0);
    quintptr end = 0;
    for (const auto &stream : RSKata) {
        if (!stream)
            continue;
        const auto begin = reinterpret_cast<quintptr>(stream->Memory().data());
        first = qMin(first, begin);
        end = qMax(end, begin + static_cast<quintptr>(stream->Size()));
    }
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    if (end == 0 || !pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const auto kPage = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const quintptr pages = (end + kPage - 1) / kPage - first / kPage;
    if (!pagemap.seek(qint64(first / kPage * sizeof(quint64))))
        return -1;
    const QByteArray entries = pagemap.read(qint64(pages * sizeof(quint64)));
    if (entries.size() != qsizetype(pages * sizeof(quint64)))
        return -1;
    qint64 present = 0;
    for (qsizetype i = 0; i + qsizetype(sizeof(quint64)) <= entries.size(); i += sizeof(quint64)) {
        quint64 entry = 0;
        std::memcpy(&entry, entries.constData() + i, sizeof entry);
        present += (entry >> 63) & 1;
    }
    return present * qint64(kPage) / 1024;
}

const QByteArray kAsfHeaderGuid = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void listPositionMapsToItsRow_data();
    void listPositionMapsToItsRow();
    void namesAndListTextsAreDistinct();
    void openingCopiesNothing();
    void everyStreamIsItsRowsClip();
    void everyClipIsACompleteAsfFile();
    void clipsAreLookedUpRegardlessOfCase();
    void sameClipTwiceGivesIdenticalCopies();
    void writeOverALongerFileLeavesExactlyTheClip();
    void writeIgnoresWhereAReadLeftTheStream();
    void failedWriteNamesTheFullPath();
    void writtenClipsDoNotStayInMemory();
    void releaseDestroysEveryStream();

private:
    std::optional<QTemporaryDir> m_dir;
};

void CatalogueTest::initTestCase()
{
    const qint64 anonBefore = residentKb("RssAnon");
    OpenClips();
    const qint64 growth = residentKb("RssAnon") - anonBefore;
    const qint64 clipsResident = residentClipKb();
    qInfo("opening the catalogue: %lld kB of own memory, %lld kB of the clips resident", growth,
          clipsResident);
    QVERIFY2(growth < 1024, qPrintable(QString::number(growth)));
    // Reading each clip's size maps the image around it; those pages go back.
    QVERIFY2(clipsResident >= 0 && clipsResident < 512, qPrintable(QString::number(clipsResident)));
}

void CatalogueTest::init()
{
    m_dir.emplace();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void CatalogueTest::cleanupTestCase()
{
    ReleaseClips();
}

void CatalogueTest::listPositionMapsToItsRow_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("clipNumber");
    QTest::addColumn<QString>("katakana");
    QTest::addColumn<QString>("clipName");
    QTest::addRow("first") << 0 << 1 << u"ア"_qs << "Akata";
    QTest::addRow("ka") << 5 << 6 << u"カ"_qs << "KAkata";
    QTest::addRow("shi") << 11 << 12 << u"シ"_qs << "SIkata";
    QTest::addRow("tsu") << 17 << 18 << u"ツ"_qs << "TUkata";
    QTest::addRow("fu") << 27 << 28 << u"フ"_qs << "HUkata";
    QTest::addRow("wo") << 44 << 45 << u"ヲ"_qs << "WOkata";
    QTest::addRow("n") << 45 << 46 << u"ン"_qs << "Nkata";
    QTest::addRow("first voiced") << 46 << 47 << u"ガ"_qs << "GAkata";
    QTest::addRow("di") << 57 << 58 << u"ヂ"_qs << "DIkata";
    QTest::addRow("first half-voiced") << 66 << 67 << u"パ"_qs << "PAkata";
    QTest::addRow("last") << 70 << 71 << u"ポ"_qs << "POkata";
}

void CatalogueTest::listPositionMapsToItsRow()
{
    QFETCH(int, position);
    QFETCH(int, clipNumber);
    QFETCH(QString, katakana);
    QFETCH(QString, clipName);
    const KatakanaRow &row = KatakanaRowOf(position + 1);
    QCOMPARE(row.clipNumber, clipNumber);
    QCOMPARE(QString(QChar(row.katakana)), katakana);
    QCOMPARE(QString::fromLatin1(row.clipName), clipName);
    QCOMPARE(ListText(clipNumber), u"\u3000\u3000"_qs + katakana);
}

void CatalogueTest::namesAndListTextsAreDistinct()
{
    QSet<QString> names;
    QSet<QString> texts;
    for (int n = 1; n <= RSMaxNum; ++n) {
        names.insert(ResourceName(n));
        texts.insert(ListText(n));
        QVERIFY(QString::fromLatin1(KatakanaRowOf(n).clipName).endsWith(u"kata"));
    }
    QCOMPARE(names.size(), RSMaxNum);
    QCOMPARE(texts.size(), RSMaxNum);
}

void CatalogueTest::openingCopiesNothing()
{
    for (int n = 1; n <= RSMaxNum; ++n)
        QVERIFY2(insideExecutableImage(RSKata[static_cast<std::size_t>(n)]->Memory().data()),
                 KatakanaRowOf(n).clipName);
}

// Stream n is the clip stored under row n's name, which the clips' own test checks is that row's
// katakana.
void CatalogueTest::everyStreamIsItsRowsClip()
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        const QResource clip(ClipResources::path(n));
        QVERIFY2(clip.isValid(), qPrintable(clip.fileName()));
        QVERIFY2(static_cast<const void *>(RSKata[static_cast<std::size_t>(n)]->Memory().data()) ==
                     static_cast<const void *>(clip.data()),
                 qPrintable(clip.fileName()));
    }
}

void CatalogueTest::everyClipIsACompleteAsfFile()
{
    qint64 total = 0;
    for (int n = 1; n <= RSMaxNum; ++n) {
        const QByteArray bytes = clipBytes(n);
        QVERIFY2(bytes.startsWith(kAsfHeaderGuid), KatakanaRowOf(n).clipName);
        total += bytes.size();
    }
    qInfo("the 71 clips hold %lld bytes", total);
}

void CatalogueTest::clipsAreLookedUpRegardlessOfCase()
{
    const QString prefix = QFileInfo(ClipResources::path(6)).path();
    TResourceStream asWritten(prefix, QStringLiteral("KAkata"));
    TResourceStream lower(prefix, QStringLiteral("kakata"));
    QCOMPARE(asWritten.Memory().data(), RSKata[6]->Memory().data());
    QCOMPARE(lower.Memory().data(), RSKata[6]->Memory().data());
}

void CatalogueTest::sameClipTwiceGivesIdenticalCopies()
{
    WriteClip(6, QStringLiteral("temp1.wmv"));
    WriteClip(6, QStringLiteral("temp2.wmv"));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), clipBytes(6));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), clipBytes(6));
}

void CatalogueTest::writeOverALongerFileLeavesExactlyTheClip()
{
    QFile longer(QStringLiteral("temp2.wmv"));
    QVERIFY(longer.open(QIODevice::WriteOnly));
    longer.write(QByteArray(500000, 'x'));
    longer.close();
    WriteClip(20, QStringLiteral("temp2.wmv"));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), clipBytes(20));
}

void CatalogueTest::writeIgnoresWhereAReadLeftTheStream()
{
    TResourceStream &stream = *RSKata[47];
    char buffer[100];
    stream.Seek(1000);
    stream.Read(buffer, sizeof buffer);
    WriteClip(47, QStringLiteral("temp1.wmv"));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), clipBytes(47));
    stream.Seek(stream.Size());
    WriteClip(47, QStringLiteral("temp1.wmv"));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), clipBytes(47));
}

void CatalogueTest::failedWriteNamesTheFullPath()
{
    Faults::UnwritableDirectory unwritable(m_dir->path());
    QVERIFY2(unwritable.error().isEmpty(), qPrintable(unwritable.error()));
    QString message;
    try {
        WriteClip(1, QStringLiteral("temp2.wmv"));
    } catch (const Exception &e) {
        message = e.message();
    }
    const QString expected = QStringLiteral("ファイル \"%1\" を作成できません。")
                                 .arg(m_dir->filePath(QStringLiteral("temp2.wmv")));
    QVERIFY2(message.startsWith(expected) && message.size() > expected.size(), qPrintable(message));
}

void CatalogueTest::writtenClipsDoNotStayInMemory()
{
    qint64 written = 0;
    for (int n = 1; n <= RSMaxNum; ++n) {
        WriteClip(n, QStringLiteral("temp2.wmv"));
        written += RSKata[static_cast<std::size_t>(n)]->Size();
    }
    const qint64 resident = residentClipKb();
    qInfo("after writing %lld kB of clips, %lld kB of them resident", written / 1024, resident);
    QVERIFY2(resident >= 0 && resident < 512, qPrintable(QString::number(resident)));
}

void CatalogueTest::releaseDestroysEveryStream()
{
    ReleaseClips();
    for (int n = 1; n <= RSMaxNum; ++n)
        QVERIFY(!RSKata[static_cast<std::size_t>(n)]);
    OpenClips();
    QVERIFY(RSKata[71]);
}

SUMIRO_TEST_MAIN(CatalogueTest, QCoreApplication)
#include "tst_catalogue.moc"
