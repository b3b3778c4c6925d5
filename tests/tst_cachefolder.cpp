// Where the real programs keep their clip files: started with --cache-folder, as the desktop
// entries start them, in a folder of their own in the user's cache folder; started without it, in
// the directory they were started in. Each row starts the built program offscreen in a scratch
// home and reads what the system tells of it: its current directory once its window is painted
// (the playback engine is loaded then), and the folders it made.
#include "support/editions.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 120000;
const QByteArray kUsersBytes = "the user's file";

// Set-ups of the scratch home, by name.
enum class Home
{
    Empty,            // no cache folder yet
    CacheHomeSet,     // XDG_CACHE_HOME names a folder that does not exist yet
    FolderThere,      // the program's folder exists, with a mode of the user's own and a file
    FileInTheWay,     // a regular file where the program's folder would be
    CacheHomeIsAFile, // XDG_CACHE_HOME names a regular file
    CacheHomeNotText, // XDG_CACHE_HOME's bytes are no valid UTF-8 (kNotText/cache)
};

// "カタ" in CP932, as an archive made on Windows names a folder.
const QByteArray kNotText("\x83\x4a\x83\x5e");

// Where a process's current directory is, as the system spells it.
QByteArray currentDirectoryOf(qint64 pid)
{
    QByteArray target(4096, Qt::Uninitialized);
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/cwd";
    const ssize_t n = ::readlink(link.constData(), target.data(), std::size_t(target.size()));
    return n < 0 ? QByteArray() : target.left(n);
}

QFile::Permissions modeOf(const QString &path)
{
    return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kUsersMode = kPrivate | QFile::ReadGroup | QFile::ExeGroup;

// What the scratch holds, every level, hidden entries included.
QStringList tree(const QString &root)
{
    QStringList entries;
    const QDir dir(root);
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo &info : dir.entryInfoList(all, QDir::Name)) {
        entries << info.fileName() + (info.isDir() && !info.isSymLink() ? u"/"_qs : QString());
        if (info.isDir() && !info.isSymLink()) {
            for (const QString &inside : tree(info.filePath()))
                entries << info.fileName() + u'/' + inside;
        }
    }
    return entries;
}

bool engineLoaded(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libsumiro-ffmpeg");
}

} // namespace

class CacheFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clipFolder_data();
    void clipFolder();
};

void CacheFolderTest::initTestCase()
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/cwd")))
        QSKIP("the rows read a process's current directory from /proc");
}

void CacheFolderTest::clipFolder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("option");
    QTest::addColumn<Home>("home");
    // Where the program must run, relative to the scratch; empty when it must not start.
    QTest::addColumn<QString>("cwd");
    // What the scratch holds afterwards; "(mode)" after a folder that must be private.
    QTest::addColumn<QStringList>("left");
    // Its line on standard error, with %1 for the scratch, when it must not start.
    QTest::addColumn<QString>("message");

    for (const BuiltEdition &edition : BuiltEditions()) {
        const QString name = edition.program;
        const QString exe = QStringLiteral(SUMIRO_PROGRAMS_DIR "/") + name;
        auto row = [program = name.toUtf8()](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", program.constData(), what);
        };
        row("from the menu, no cache folder yet")
            << exe << true << Home::Empty << u"home/.cache/"_qs + name
            << QStringList{u"home/"_qs, u"home/.cache/ (private)"_qs,
                           u"home/.cache/"_qs + name + u"/ (private)"_qs, u"start/"_qs}
            << QString();
        row("from the menu, XDG_CACHE_HOME elsewhere")
            << exe << true << Home::CacheHomeSet << u"xdg/cache/"_qs + name
            << QStringList{u"home/"_qs, u"start/"_qs, u"xdg/ (private)"_qs,
                           u"xdg/cache/ (private)"_qs, u"xdg/cache/"_qs + name + u"/ (private)"_qs}
            << QString();
        // The user's folder as the user left it: mode and contents.
        row("from the menu, the folder there already")
            << exe << true << Home::FolderThere << u"home/.cache/"_qs + name
            << QStringList{u"home/"_qs, u"home/.cache/"_qs, u"home/.cache/"_qs + name + u"/"_qs,
                           u"home/.cache/"_qs + name + u"/notes.txt"_qs, u"start/"_qs}
            << QString();
        row("from a terminal") << exe << false << Home::Empty << u"start"_qs
                               << QStringList{u"home/"_qs, u"start/"_qs} << QString();
        row("from a terminal, a file in the way")
            << exe << false << Home::FileInTheWay << u"start"_qs
            << QStringList{u"home/"_qs, u"home/.cache/"_qs, u"home/.cache/"_qs + name, u"start/"_qs}
            << QString();
        row("from the menu, a file in the way")
            << exe << true << Home::FileInTheWay << QString()
            << QStringList{u"home/"_qs, u"home/.cache/"_qs, u"home/.cache/"_qs + name, u"start/"_qs}
            << name + u": cannot make the cache folder %1/home/.cache/"_qs + name +
                   u": File exists"_qs;
        // Read back under the name xdg once the program has gone.
        row("from the menu, XDG_CACHE_HOME not UTF-8")
            << exe << true << Home::CacheHomeNotText << u"xdg/cache/"_qs + name
            << QStringList{u"home/"_qs, u"start/"_qs, u"xdg/ (private)"_qs,
                           u"xdg/cache/ (private)"_qs, u"xdg/cache/"_qs + name + u"/ (private)"_qs}
            << QString();
        row("from the menu, XDG_CACHE_HOME a file")
            << exe << true << Home::CacheHomeIsAFile << QString()
            << QStringList{u"home/"_qs, u"start/"_qs, u"xdg"_qs}
            << name + u": cannot make the cache folder %1/xdg/"_qs + name + u": Not a directory"_qs;
    }
}

void CacheFolderTest::clipFolder()
{
    QFETCH(QString, program);
    QFETCH(bool, option);
    QFETCH(Home, home);
    QFETCH(QString, cwd);
    QFETCH(QStringList, left);
    QFETCH(QString, message);
    const QString name = QFileInfo(program).fileName();

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = QFileInfo(scratch.path()).canonicalFilePath();
    QVERIFY(QDir(root).mkpath(u"home"_qs) && QDir(root).mkpath(u"start"_qs));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_qs, root + u"/home"_qs);
    env.remove(u"XDG_CACHE_HOME"_qs);
    env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    const QString folder = root + u"/home/.cache/"_qs + name;
    switch (home) {
    case Home::Empty:
        break;
    case Home::CacheHomeSet:
        env.insert(u"XDG_CACHE_HOME"_qs, root + u"/xdg/cache"_qs);
        break;
    case Home::FolderThere:
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TestFiles::Write(folder + u"/notes.txt"_qs, kUsersBytes));
        break;
    case Home::FileInTheWay:
        QVERIFY(QDir().mkpath(root + u"/home/.cache"_qs));
        QVERIFY(TestFiles::Write(folder, kUsersBytes));
        break;
    case Home::CacheHomeIsAFile:
        QVERIFY(TestFiles::Write(root + u"/xdg"_qs, kUsersBytes));
        env.insert(u"XDG_CACHE_HOME"_qs, root + u"/xdg"_qs);
        break;
    case Home::CacheHomeNotText: {
        // QProcessEnvironment keeps the bytes of a variable it read from the system.
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root) + '/' + kNotText + "/cache");
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        saved.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", saved);
        env = system;
        env.insert(u"HOME"_qs, root + u"/home"_qs);
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        break;
    }
    }

    // The user's folders are not private, whatever the umask, so the program's can be told apart.
    for (const QString &entry : tree(root)) {
        if (entry.endsWith(u'/'))
            QVERIFY(QFile::setPermissions(root + u'/' + entry, kUsersMode));
    }

    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(root + u"/start"_qs);
    child.start(program, option ? QStringList{u"--cache-folder"_qs} : QStringList());
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    if (cwd.isEmpty()) {
        QVERIFY2(child.waitForFinished(kStartTimeoutMs), "the program did not end");
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        // The last line: Qt may have warned of its own set-up before.
        QCOMPARE(err.trimmed().section(u'\n', -1), message.arg(root));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(engineLoaded(child.processId()) ||
                                     child.state() == QProcess::NotRunning,
                                 kStartTimeoutMs);
        QVERIFY2(child.state() == QProcess::Running,
                 qPrintable(QString::fromLocal8Bit(child.readAllStandardError())));
        const QByteArray current = currentDirectoryOf(child.processId());
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QByteArray expected = QFile::encodeName(root + u'/' + cwd);
        if (home == Home::CacheHomeNotText)
            expected = QFile::encodeName(root) + '/' + kNotText + cwd.mid(3).toUtf8();
        QCOMPARE(current, expected);
    }
    if (home == Home::CacheHomeNotText) {
        const QByteArray folder = QFile::encodeName(root) + '/' + kNotText;
        QVERIFY(::rename(folder.constData(), QFile::encodeName(root + u"/xdg"_qs).constData()) ==
                0);
    }

    // The program writes no clip here (no showing starts): every file is the user's.
    QStringList seen;
    for (const QString &entry : tree(root)) {
        const QString path = root + u'/' + entry;
        seen << (entry.endsWith(u'/') && modeOf(path) == kPrivate ? entry + u" (private)"_qs
                                                                  : entry);
        if (!entry.endsWith(u'/'))
            QCOMPARE(TestFiles::Read(path), kUsersBytes);
    }
    QCOMPARE(seen, left);
    if (home == Home::FolderThere)
        QCOMPARE(modeOf(folder), kUsersMode);
}

QTEST_GUILESS_MAIN(CacheFolderTest)
#include "tst_cachefolder.moc"
