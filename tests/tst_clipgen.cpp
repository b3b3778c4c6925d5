// The clip tool as the build runs it: it writes a clip only under the name of its own row, and
// only whole.
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // Each edition's tool: its name, and the names clips 6 and 7 are stored under.
    struct Tool
    {
        QString edition, path, name, sixth, seventh;
    };
    QList<Tool> tools;
    for (const QString &entry : QStringLiteral(SUMIRO_CLIP_TOOLS).split(u',')) {
        const QStringList fields = entry.split(u'=');
        tools.append({fields[0], fields[1], QFileInfo(fields[1]).fileName(), fields[2], fields[3]});
    }
    const Tool &first = tools.first();
    const QString stored = u"%1: clip 6 is stored as %2, not %3"_s;
    QTest::addRow("the next row's") << first.path << 6 << first.seventh << false << 1
                                    << stored.arg(first.name, first.sixth, first.seventh);
    // Stored names are capitals; the program would not find a clip stored under this one.
    const QString asWritten = first.sixth.left(2) + first.sixth.mid(2).toLower();
    QTest::addRow("as written") << first.path << 6 << asWritten << false << 1
                                << stored.arg(first.name, first.sixth, asWritten);
    QTest::addRow("none") << first.path << 6 << QString() << false << 1
                          << first.name +
                                 u": give --svg-dir, --clip, --name and one of --out or --sheet"_s;
    // Refused before any encoding: no part file stays behind.
    QTest::addRow("a directory in the way")
        << first.path << 6 << first.sixth << true << 1
        << first.name + u": %1: creating the file failed: Is a directory"_s;
    // Each edition's tool knows its own rows only: another edition's clip is not its own.
    for (qsizetype i = 0; i < tools.size(); ++i) {
        const Tool &tool = tools[i];
        const Tool &next = tools[(i + 1) % tools.size()];
        QTest::addRow("%s, its own", qPrintable(tool.edition))
            << tool.path << 6 << tool.sixth << false << 0 << QString();
        if (next.sixth != tool.sixth) {
            QTest::addRow("%s, the %s's", qPrintable(tool.edition), qPrintable(next.edition))
                << tool.path << 6 << next.sixth << false << 1
                << stored.arg(tool.name, tool.sixth, next.sixth);
        }
    }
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
