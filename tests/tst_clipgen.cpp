// The clip tool as the build runs it: it writes a clip only under the name of its own row, and
// only whole.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class ClipgenTest : public QObject
{
    Q_OBJECT

private slots:
    void storedNameMustBeTheRows_data();
    void storedNameMustBeTheRows();
};

void ClipgenTest::storedNameMustBeTheRows_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("clip");
    QTest::addColumn<QString>("name");           // empty: no --name at all
    QTest::addColumn<bool>("directoryInTheWay"); // a directory of the output's name
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // %1: the output's path
    const QString katakana = QStringLiteral(CLIPGEN_KATAKANA);
    const QString hiragana = QStringLiteral(CLIPGEN_HIRAGANA);
    QTest::addRow("its own") << katakana << 6 << u"KAKATA"_s << false << 0 << QString();
    QTest::addRow("the next row's") << katakana << 6 << u"KIKATA"_s << false << 1
                                    << u"clipgen: clip 6 is stored as KAKATA, not KIKATA"_s;
    // Stored names are capitals; the program would not find a clip stored under this one.
    QTest::addRow("as written") << katakana << 6 << u"KAkata"_s << false << 1
                                << u"clipgen: clip 6 is stored as KAKATA, not KAkata"_s;
    QTest::addRow("none")
        << katakana << 6 << QString() << false << 1
        << u"clipgen: give --svg-dir, --clip, --name and one of --out or --sheet"_s;
    // Refused before any encoding: no part file stays behind.
    QTest::addRow("a directory in the way")
        << katakana << 6 << u"KAKATA"_s << true << 1
        << u"clipgen: %1: creating the file failed: Is a directory"_s;
    // Each edition's tool knows its own rows only: a katakana clip is no hiragana clip.
    QTest::addRow("hiragana, its own") << hiragana << 6 << u"KAHIRA"_s << false << 0 << QString();
    QTest::addRow("hiragana, the katakana's")
        << hiragana << 6 << u"KAKATA"_s << false << 1
        << u"clipgen-hiragana: clip 6 is stored as KAHIRA, not KAKATA"_s;
    QTest::addRow("katakana, the hiragana's")
        << katakana << 71 << u"POHIRA"_s << false << 1
        << u"clipgen: clip 71 is stored as POKATA, not POHIRA"_s;
}

void ClipgenTest::storedNameMustBeTheRows()
{
    QFETCH(QString, tool);
    QFETCH(int, clip);
    QFETCH(QString, name);
    QFETCH(bool, directoryInTheWay);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(u"clip.wmv"_s);
    if (directoryInTheWay)
        QVERIFY(QDir(dir.path()).mkpath(u"clip.wmv/inside"_s));
    QStringList arguments{u"--svg-dir"_s, QStringLiteral(KANJIVG_DIR),
                          u"--clip"_s,    QString::number(clip),
                          u"--out"_s,     out};
    if (!name.isEmpty())
        arguments << u"--name"_s << name;

    QProcess clipgen;
    clipgen.start(tool, arguments);
    QVERIFY2(clipgen.waitForFinished(120'000), qPrintable(clipgen.errorString()));
    const QString errors = QString::fromUtf8(clipgen.readAllStandardError()).trimmed();
    QCOMPARE(clipgen.exitStatus(), QProcess::NormalExit);
    QVERIFY2(clipgen.exitCode() == exitCode, qPrintable(errors));
    QCOMPARE(errors, message.contains(u"%1") ? message.arg(out) : message);
    // A refused clip leaves nothing behind for the build to pick up, not even a hidden part file.
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, exitCode == 0 || directoryInTheWay ? QStringList{u"clip.wmv"_s} : QStringList());
    QCOMPARE(QFileInfo(out).isFile(), exitCode == 0);
    if (directoryInTheWay)
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"inside"_s});
}

QTEST_GUILESS_MAIN(ClipgenTest)
#include "tst_clipgen.moc"
