#include "application.h"
#include "exception.h"
#include "filewriter.h"
#include "imagepages.h"
#include "resourcestream.h"
#include "support/raisedmessage.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include "support/faults.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif
#ifndef Q_OS_WIN
#include "systemnames.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "support/heldfile.h"

#include <qt_windows.h>
#endif

namespace {

// A clip-sized payload, so a write past a small file-size limit is really cut short.
QByteArray payload()
{
    QByteArray bytes(185949, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

// Raises the message in a handler and reads the real error box while it is up: its caption and
// its text as a screen reader gives it, which is the text as drawn.
QStringList shownInTheErrorBox(const QString &message)
{
    QStringList shown;
    QObject whileShowing;
    QTimer::singleShot(0, &whileShowing, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        shown << box->windowTitle()
              << (label ? QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name)
                        : QString());
        box->accept();
    });
    Application::Guard([&] { throw Exception(message); });
    return shown;
}

} // namespace

class PlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void errorBoxCaption_data();
    void errorBoxCaption();
    void errorBoxText_data();
    void errorBoxText();
    void guardShowsTheErrorAndRunsOn_data();
    void guardShowsTheErrorAndRunsOn();

    void writeCreatesTheFileInTheCurrentDirectory();
    void writeOverALongerFileLeavesExactlyTheNewBytes();
    void writeThroughASymlink();
    void ownNameReplacesWhatIsPlantedThere_data();
    void ownNameReplacesWhatIsPlantedThere();
#ifdef Q_OS_LINUX
    void writeTargets_data();
    void writeTargets();
    void writeIntoAFifoWhoseReaderGoesAway();
#endif
#ifndef Q_OS_WIN
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
#endif
    void writeFailures_data();
    void writeFailures();
    void writeRemovesOnlyItsOwnStaleParts_data();
    void writeRemovesOnlyItsOwnStaleParts();
    void writtenFileReadsWhatWasWrittenWhateverTheName();
#ifdef Q_OS_WIN
    void writeOverAFileAnotherProgramHoldsOpen_data();
    void writeOverAFileAnotherProgramHoldsOpen();
#endif

    void resourceStreamReadsInPlace();
    void resourceLookupIgnoresCase();
    void missingResourceRaisesItsName_data();
    void missingResourceRaisesItsName();
    void releasedPagesKeepTheirData_data();
    void releasedPagesKeepTheirData();

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_previousDirectory;
};

void PlatformTest::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void PlatformTest::cleanup()
{
    TestFiles::LeaveAndRemove(m_dir);
}

void PlatformTest::errorBoxCaption_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("caption");
    QTest::addRow("plain") << "/usr/bin/sumiro"
                           << "sumiro";
    QTest::addRow("windows name") << "C:/Program Files/Sumiro/SUMIRO.EXE"
                                  << "Sumiro";
    QTest::addRow("hiragana edition") << "/usr/bin/sumiro-hiragana"
                                      << "sumiro-hiragana";
    QTest::addRow("mixed case") << "/opt/x/sUmIrO"
                                << "sumiro";
    QTest::addRow("cut at the first dot") << "/a/Sumiro.Katakana.exe"
                                          << "Sumiro";
    QTest::addRow("leading dot") << "/a/.hidden"
                                 << "";
}

void PlatformTest::errorBoxCaption()
{
    QFETCH(QString, executable);
    QFETCH(QString, caption);
    QCOMPARE(Application::TitleFromExecutable(executable), caption);
}

void PlatformTest::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::addRow("japanese gains a dot")
        << u"MCI デバイスがありません"_qs << u"MCI デバイスがありません."_qs;
    QTest::addRow("letter gains a dot") << "Internal data stream error"
                                        << "Internal data stream error.";
    QTest::addRow("ends in a dot") << "Done."
                                   << "Done.";
    QTest::addRow("ends before the dot") << "Really!"
                                         << "Really!";
    QTest::addRow("ends in a comma") << "a,"
                                     << "a,";
    QTest::addRow("ends in a slash") << "a/"
                                     << "a/.";
    QTest::addRow("empty") << ""
                           << "";
    QTest::addRow("folder named like markup")
        << u"ファイル \"/home/u/<b>x</b>/temp2.wmv\" を作成できません。Permission denied"_qs
        << u"ファイル \"/home/u/<b>x</b>/temp2.wmv\" を作成できません。Permission denied."_qs;
}

void PlatformTest::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(Application::ErrorBoxText(message), text);
    // An empty message is a silent error: no box.
    QCOMPARE(shownInTheErrorBox(message),
             text.isEmpty() ? QStringList() : QStringList({Application::Title(), text}));
}

void PlatformTest::guardShowsTheErrorAndRunsOn_data()
{
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<QString>("text");
    QTest::addRow("the program's own error")
        << std::function<void()>([] { throw Exception(u"原因不明のエラー"_qs); })
        << u"原因不明のエラー."_qs;
    QTest::addRow("a standard exception")
        << std::function<void()>([] { throw std::runtime_error("disk full"); }) << "disk full.";
    QTest::addRow("anything else thrown")
        << std::function<void()>([] { throw 42; }) << u"原因不明のエラー."_qs;
}

// As in a handler called from the event loop: the error is shown when it happens, the handler
// goes no further, and the loop goes on to the next event.
void PlatformTest::guardShowsTheErrorAndRunsOn()
{
    QFETCH(std::function<void()>, failure);
    QFETCH(QString, text);
    QStringList happened;
    Application::SetErrorPresenter([&](const QString &caption, const QString &text) {
        happened << u"box:"_qs + caption + u'|' + text;
    });
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            Application::Guard([&] {
                happened << u"handler"_qs;
                failure();
                happened << u"past the error"_qs;
            });
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        qApp, [&] { happened << u"next event"_qs; }, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents();
    Application::SetErrorPresenter({});
    QCOMPARE(happened,
             QStringList({u"handler"_qs, u"box:tst_platform|"_qs + text, u"next event"_qs}));
    QCOMPARE(Application::Title(), u"tst_platform"_qs);
}

void PlatformTest::writeCreatesTheFileInTheCurrentDirectory()
{
    WriteFileReplacing(QStringLiteral("temp2.wmv"), payload());
    QCOMPARE(TestFiles::Read(m_dir->filePath(QStringLiteral("temp2.wmv"))), payload());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"temp2.wmv"_qs});
}

void PlatformTest::writeOverALongerFileLeavesExactlyTheNewBytes()
{
    QVERIFY(TestFiles::Write(QStringLiteral("temp1.wmv"), QByteArray(400000, 'x')));
    WriteFileReplacing(QStringLiteral("temp1.wmv"), payload());
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), payload());
}

// A symlink at the name: on POSIX systems followed, the file it names taking the bytes and the
// link kept; on Windows the link itself is replaced, as the system's rename does.
void PlatformTest::writeThroughASymlink()
{
    const QString named = m_dir->filePath(QStringLiteral("clips/users-clip.wmv"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("clips")));
    QVERIFY(TestFiles::Write(named, "an older clip"));
#ifdef Q_OS_WIN
    // A symbolic link, not the shell's shortcut QFile::link makes there. Only an administrator or
    // developer mode may make one, and the system may say it made one that is not there.
    const QString native = QDir::toNativeSeparators(named);
    const bool made = CreateSymbolicLinkW(L"temp2.wmv", reinterpret_cast<LPCWSTR>(native.utf16()),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (!QFileInfo(QStringLiteral("temp2.wmv")).isSymLink())
        QSKIP(qPrintable(u"no symbolic link can be made here: "_qs +
                         (made ? u"none was made"_qs : qt_error_string(int(GetLastError())))));
#else
    QVERIFY(QFile::link(QStringLiteral("clips/users-clip.wmv"), QStringLiteral("temp2.wmv")));
#endif

    const FileHandle written = WriteFileReplacing(QStringLiteral("temp2.wmv"), payload());

    QVERIFY(written.isValid());
#ifdef Q_OS_WIN
    QCOMPARE(TestFiles::Read(named), QByteArray("an older clip"));
    QVERIFY(!QFileInfo(QStringLiteral("temp2.wmv")).isSymLink());
#else
    QCOMPARE(QFileInfo(QStringLiteral("temp2.wmv")).symLinkTarget(), named);
    QCOMPARE(TestFiles::Read(named), payload());
    // The part file was made beside the file named, and is gone.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("clips"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"users-clip.wmv"_qs});
#endif
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), payload());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{u"temp2.wmv"_qs});
}

void PlatformTest::ownNameReplacesWhatIsPlantedThere_data()
{
    // What is planted at the program's own name, in the scratch folder beside the user's notes.
    QTest::addColumn<std::function<bool()>>("plant");
    QTest::addRow("a symlink to the user's file") << std::function<bool()>(
        [] { return QFile::link(QStringLiteral("users-notes.txt"), QStringLiteral("temp2.wmv")); });
    QTest::addRow("a read-only file") << std::function<bool()>([] {
        return TestFiles::Write(QStringLiteral("temp2.wmv"), "an older clip") &&
               QFile::setPermissions(QStringLiteral("temp2.wmv"), QFileDevice::ReadOwner);
    });
#ifndef Q_OS_WIN
    QTest::addRow("a FIFO nothing reads")
        << std::function<bool()>([] { return ::mkfifo("temp2.wmv", 0600) == 0; });
#endif
}

// The clips' files are the program's own: what another program or user put under the name is
// replaced, never followed or written into, and the user's file keeps its bytes.
void PlatformTest::ownNameReplacesWhatIsPlantedThere()
{
    QFETCH(std::function<bool()>, plant);
    QVERIFY(TestFiles::Write(QStringLiteral("users-notes.txt"), "keep me"));
    if (!plant())
        QSKIP("nothing of that kind can be made here");
    const FileHandle written =
        WriteFileReplacing(QStringLiteral("temp2.wmv"), payload(), ReplacingFile::OwnName);
    QVERIFY(written.isValid());
    QCOMPARE(TestFiles::Read(QStringLiteral("users-notes.txt")), QByteArray("keep me"));
    const QFileInfo info(QStringLiteral("temp2.wmv"));
    QVERIFY(info.isFile() && !info.isSymLink());
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), payload());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{u"temp2.wmv"_qs, u"users-notes.txt"_qs}));
}

#ifdef Q_OS_LINUX
namespace {

// A FIFO's reader, there before any writer: reads in a thread of its own until the writer has
// closed its end or, told to go away early, until it has some bytes, and then closes its own.
class FifoReader final
{
public:
    explicit FifoReader(const QString &path, qsizetype goAwayAfter = -1)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK))
    {
        if (m_descriptor >= 0)
            m_thread = std::thread([this, goAwayAfter] { readAll(goAwayAfter); });
    }
    ~FifoReader() { bytes(); }
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    bool isOpen() const { return m_thread.joinable(); }
    // All it read, once it is done.
    QByteArray bytes()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_bytes;
    }

private:
    void readAll(qsizetype goAwayAfter)
    {
        // Linux tells a reader that came first of no hang-up before a writer has come and gone.
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            pollfd ready{m_descriptor, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(m_descriptor, buffer, sizeof buffer);
            if (n > 0)
                m_bytes.append(buffer, n);
            if ((n == 0 && (ready.revents & POLLHUP)) ||
                (goAwayAfter >= 0 && m_bytes.size() >= goAwayAfter))
                break;
        }
        ::close(m_descriptor);
    }

    const int m_descriptor;
    QByteArray m_bytes;
    std::thread m_thread;
};

QString modeOf(const QString &path)
{
    return QString::number(QFileInfo(path).permissions().toInt(), 16);
}

} // namespace

void PlatformTest::writeTargets_data()
{
    // Made in the scratch folder, the current one; what the write is to say, empty if nothing;
    // what the target holds afterwards.
    QTest::addColumn<std::function<QString()>>("target");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QByteArray>("holds");
    QTest::addRow("a 0600 file keeps its mode") << std::function<QString()>([] {
        TestFiles::Write(QStringLiteral("temp2.wmv"), "an older clip");
        QFile::setPermissions(QStringLiteral("temp2.wmv"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return QStringLiteral("temp2.wmv");
    }) << QString() << payload();
    QTest::addRow("a read-only file is left as it is") << std::function<QString()>([] {
        TestFiles::Write(QStringLiteral("temp2.wmv"), "an older clip");
        QFile::setPermissions(QStringLiteral("temp2.wmv"), QFileDevice::ReadOwner);
        return QStringLiteral("temp2.wmv");
    }) << u"読み取り専用のファイルです"_qs << QByteArray("an older clip");
    QTest::addRow("a FIFO with no reader") << std::function<QString()>([] {
        ::mkfifo("temp2.wmv", 0600);
        return QStringLiteral("temp2.wmv");
    }) << u"読み出すプログラムのない FIFO です"_qs
                                           << QByteArray();
    QTest::addRow("a device that is full")
        << std::function<QString()>([] { return QStringLiteral("/dev/full"); })
        << QString::fromLocal8Bit(std::strerror(ENOSPC)) << QByteArray();
    QTest::addRow("a folder") << std::function<QString()>([] {
        QDir().mkdir(QStringLiteral("temp2.wmv"));
        return QStringLiteral("temp2.wmv");
    }) << QString::fromLocal8Bit(std::strerror(EISDIR))
                              << QByteArray();
}

// The writer over targets that are no plain new file: the box's words for each refusal,
// the file's mode kept, and the clip read back from what the writer hands on.
void PlatformTest::writeTargets()
{
    QFETCH(std::function<QString()>, target);
    QFETCH(QString, cause);
    QFETCH(QByteArray, holds);
    const QString name = target();
    const QString modeBefore = modeOf(name);
    FileHandle written;
    const QString message = RaisedMessage([&] { written = WriteFileReplacing(name, payload()); });
    if (cause.isEmpty()) {
        QCOMPARE(message, QString());
        QFile reader;
        QVERIFY(reader.open(written.release(), QIODevice::ReadOnly, QFile::AutoCloseHandle));
        QCOMPARE(reader.readAll(), payload());
    } else {
        QCOMPARE(message, QStringLiteral("ファイル \"%1\" を作成できません。%2")
                              .arg(QFileInfo(name).absoluteFilePath(), cause));
    }
    if (QFileInfo(name).isFile())
        QCOMPARE(TestFiles::Read(name), holds);
    QCOMPARE(modeOf(name), modeBefore);
    const QStringList parts =
        QDir(m_dir->path()).entryList({u"*.part"_qs}, QDir::AllEntries | QDir::Hidden);
    QCOMPARE(parts, QStringList());
}

// The clip goes into a FIFO that is read, and the player still gets it whole from the handle;
// a reader that goes away fails the write with its cause, and the program goes on.
void PlatformTest::writeIntoAFifoWhoseReaderGoesAway()
{
    QVERIFY(::mkfifo("temp2.wmv", 0600) == 0);
    {
        FifoReader reader(QStringLiteral("temp2.wmv"));
        QVERIFY(reader.isOpen());
        const FileHandle written = WriteFileReplacing(QStringLiteral("temp2.wmv"), payload());
        QCOMPARE(reader.bytes(), payload());
        QFile back;
        QVERIFY(back.open(written.get(), QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), payload());
    }
    FifoReader early(QStringLiteral("temp2.wmv"), 4096);
    QVERIFY(early.isOpen());
    const QString message =
        RaisedMessage([] { WriteFileReplacing(QStringLiteral("temp2.wmv"), payload()); });
    QCOMPARE(message, QStringLiteral("ファイル \"%1\" を作成できません。%2")
                          .arg(m_dir->filePath(QStringLiteral("temp2.wmv")),
                               QString::fromLocal8Bit(std::strerror(EPIPE))));
    struct stat status = {};
    QVERIFY(::stat("temp2.wmv", &status) == 0 && S_ISFIFO(status.st_mode));
}
#endif

#ifndef Q_OS_WIN
void PlatformTest::namesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addRow("UTF-8") << QByteArray("カタカナ.pdf");
    QTest::addRow("Shift JIS, from an archive made on Windows") << QByteArray("\x83\x4a\x83\x5e");
    QTest::addRow("Latin-1") << QByteArray("caf\xe9.pdf");
    QTest::addRow("a sequence cut short") << QByteArray("\xe3\x82.pdf");
    QTest::addRow("an overlong form") << QByteArray("\xc0\xaf");
    QTest::addRow("a surrogate spelled in UTF-8") << QByteArray("\xed\xb2\x80");
    QTest::addRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
}

// A name as the system gives it comes back as the same bytes, and the file written under it is
// that file.
void PlatformTest::namesKeepTheirBytes()
{
    QFETCH(QByteArray, name);
    const QString text = NameFromSystem(name);
    QCOMPARE(SystemName(text), name);
    WriteFileReplacing(text, payload());
    struct stat status = {};
    QVERIFY(::stat(name.constData(), &status) == 0);
    QCOMPARE(qint64(status.st_size), qint64(payload().size()));
    // By the bytes: QDir lists no name that is not valid text, nor does QTemporaryDir remove it.
    QVERIFY(::unlink(name.constData()) == 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    DIR *folder = ::opendir(".");
    QVERIFY(folder);
    QStringList left;
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            left.append(QString::fromLatin1(entry->d_name));
    }
    ::closedir(folder);
    QCOMPARE(left, QStringList());
}
#endif

void PlatformTest::writeFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::addRow("unwritable directory") << "unwritable" << QString();
    QTest::addRow("directory in the way") << "directory" << QString();
    QTest::addRow("file-size limit") << "fsize"
                                     << "File too large";
}

void PlatformTest::writeFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    const QString target = m_dir->filePath(QStringLiteral("temp2.wmv"));
#ifdef Q_OS_LINUX
    std::optional<Faults::UnwritableDirectory> unwritable;
    std::optional<Faults::FileSizeLimit> limit;
#endif
    if (fault == u"unwritable") {
#ifdef Q_OS_LINUX
        SUMIRO_IN_MOUNT_NAMESPACE();
        unwritable.emplace(m_dir->path());
        QVERIFY2(unwritable->error().isEmpty(), qPrintable(unwritable->error()));
#else
        QSKIP("an unwritable directory is made with a read-only mount, which only Linux has here");
#endif
    } else if (fault == u"directory") {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("temp2.wmv")));
        QVERIFY(TestFiles::Write(target + QStringLiteral("/inside"), "untouched"));
    } else {
#ifdef Q_OS_LINUX
        limit.emplace(64 * 1024);
#else
        QSKIP("a file-size limit is a process's rlimit, which only Linux has here");
#endif
    }

    const QString message =
        RaisedMessage([] { WriteFileReplacing(QStringLiteral("temp2.wmv"), payload()); });
#ifdef Q_OS_LINUX
    limit.reset();
    unwritable.reset();
#endif

    const QString expectedStart =
        QStringLiteral("ファイル \"%1\" を作成できません。").arg(QDir::toNativeSeparators(target));
    QVERIFY2(message.startsWith(expectedStart), qPrintable(message));
    QVERIFY2(message.size() > expectedStart.size(), "the cause is missing");
    if (!cause.isEmpty())
        QVERIFY2(message.endsWith(cause), qPrintable(message));
    // Nothing but what was there before: no cut-off clip, no stray part file.
    const QStringList left =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(left, fault == u"directory" ? QStringList{u"temp2.wmv"_qs} : QStringList());
    if (fault == u"directory")
        QCOMPARE(TestFiles::Read(target + QStringLiteral("/inside")), QByteArray("untouched"));
}

void PlatformTest::writeRemovesOnlyItsOwnStaleParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    QTest::addRow("of temp2.wmv, an hour old") << ".temp2.wmv.0123abcd.part" << 3600 << true;
    QTest::addRow("of temp2.wmv, a minute old: a write under way")
        << ".temp2.wmv.0123abcd.part" << 60 << false;
    QTest::addRow("of temp1.wmv, an hour old") << ".temp1.wmv.0123abcd.part" << 3600 << false;
    QTest::addRow("not a part file's name") << ".temp2.wmv.notmine.part" << 3600 << false;
    QTest::addRow("the user's own file") << "temp2.wmv.0123abcd.part" << 3600 << false;
}

// A run killed before its rename leaves its part file; a later write of the same name removes
// it, and nothing a live write or the user may own.
void PlatformTest::writeRemovesOnlyItsOwnStaleParts()
{
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    QVERIFY(TestFiles::Write(name, "left behind"));
    QFile left(name);
    QVERIFY(left.open(QIODevice::ReadWrite));
    QVERIFY(left.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                             QFileDevice::FileModificationTime));
    left.close();

    WriteFileReplacing(QStringLiteral("temp2.wmv"), payload());
    QCOMPARE(QFileInfo::exists(name), !removed);
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), payload());
}

// The handle a write hands back reads the bytes written, after the name has been given to
// another file.
void PlatformTest::writtenFileReadsWhatWasWrittenWhateverTheName()
{
    FileHandle written = WriteFileReplacing(QStringLiteral("temp2.wmv"), payload());
    QVERIFY(written.isValid());
#ifdef Q_OS_WIN
    // Where no file can be renamed over an open one, the other write is refused and the name keeps
    // the file written, whole.
    if (!Faults::ReplacesOpenFiles()) {
        QVERIFY(!RaisedMessage([] {
                     WriteFileReplacing(QStringLiteral("temp2.wmv"), "another copy's clip");
                 }).isEmpty());
        QFile reader;
        QVERIFY(reader.open(written.get(), QIODevice::ReadOnly));
        QCOMPARE(reader.readAll(), payload());
        reader.close();
        written.reset();
        QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), payload());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"temp2.wmv"_qs});
        QSKIP("this system renames no file over an open one (Wine, Windows before 10 1607, a file "
              "system without POSIX semantics)");
    }
#endif
    WriteFileReplacing(QStringLiteral("temp2.wmv"), "another copy's clip");
    QFile reader;
    QVERIFY(reader.open(written.get(), QIODevice::ReadOnly));
    QCOMPARE(reader.readAll(), payload());
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), QByteArray("another copy's clip"));
}

#ifdef Q_OS_WIN
void PlatformTest::writeOverAFileAnotherProgramHoldsOpen_data()
{
    QTest::addColumn<uint>("shareMode");
    QTest::addRow("sharing nothing") << uint(0);
    QTest::addRow("shared for reading") << uint(FILE_SHARE_READ);
    QTest::addRow("shared for reading and writing") << uint(FILE_SHARE_READ | FILE_SHARE_WRITE);
}

// Another program has the target open and lets nobody delete it (a player playing it, a scanner
// reading it): no file can be renamed over it. The write fails with the cause, the file keeps its
// bytes and nothing is left beside it; once that program lets go, the same write goes through.
void PlatformTest::writeOverAFileAnotherProgramHoldsOpen()
{
    QFETCH(uint, shareMode);
    const QString target = m_dir->filePath(QStringLiteral("temp2.wmv"));
    const QByteArray before("the clip the other program plays");
    QVERIFY(TestFiles::Write(target, before));
    Faults::HeldFile held(target, shareMode);
    QVERIFY2(held.error().isEmpty(), qPrintable(held.error()));

    const QString message =
        RaisedMessage([] { WriteFileReplacing(QStringLiteral("temp2.wmv"), payload()); });
    const QString expectedStart =
        QStringLiteral("ファイル \"%1\" を作成できません。").arg(QDir::toNativeSeparators(target));
    QVERIFY2(message.startsWith(expectedStart), qPrintable(message));
    // Told as what it is, not as a denied access: another program is using the file.
    QVERIFY2(message.endsWith(qt_error_string(ERROR_SHARING_VIOLATION)), qPrintable(message));
    QCOMPARE(held.readAll(), before);
    const auto entries = [this] {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    QCOMPARE(entries(), QStringList{u"temp2.wmv"_qs});

    held.close();
    QCOMPARE(TestFiles::Read(target), before);
    WriteFileReplacing(QStringLiteral("temp2.wmv"), payload());
    QCOMPARE(TestFiles::Read(target), payload());
    QCOMPARE(entries(), QStringList{u"temp2.wmv"_qs});
}
#endif

void PlatformTest::resourceStreamReadsInPlace()
{
    TResourceStream stream(QStringLiteral(":/test"), QStringLiteral("SAMPLE"));
    const QByteArray expected = TestFiles::Read(QStringLiteral(":/test/SAMPLE"));
    QCOMPARE(stream.Size(), expected.size());
    QCOMPARE(QByteArray(stream.Memory().data(), stream.Memory().size()), expected);

    char head[4];
    QCOMPARE(stream.Read(head, 4), 4);
    QCOMPARE(QByteArray(head, 4), QByteArray("The "));
    stream.Seek(stream.Size() - 2);
    QCOMPARE(stream.Read(head, 4), 2);

    // Whatever reads left the position at, the whole resource is written.
    stream.SaveToFile(QStringLiteral("copy.txt"));
    QCOMPARE(TestFiles::Read(QStringLiteral("copy.txt")), expected);
}

void PlatformTest::resourceLookupIgnoresCase()
{
    TResourceStream lower(QStringLiteral(":/test"), QStringLiteral("sample"));
    TResourceStream mixed(QStringLiteral(":/test"), QStringLiteral("SaMpLe"));
    // The same bytes in place: as char pointers QCOMPARE would compare them as strings, reading
    // past the resource's end.
    QCOMPARE(static_cast<const void *>(lower.Memory().data()),
             static_cast<const void *>(mixed.Memory().data()));
}

void PlatformTest::releasedPagesKeepTheirData_data()
{
    QTest::addColumn<bool>("onTheHeap");
    QTest::addRow("compiled into the image") << false;
    QTest::addRow("on the heap") << true;
}

// Handing back pages is for data the image's file holds: from the heap it would come back zeros.
void PlatformTest::releasedPagesKeepTheirData()
{
    QFETCH(bool, onTheHeap);
    const QByteArray expected = onTheHeap ? QByteArray("Sumiro heap data").repeated(16384)
                                          : TestFiles::Read(QStringLiteral(":/test/SAMPLE"));
    const QByteArray heapCopy(expected.constData(), expected.size());
    const QByteArrayView bytes =
        onTheHeap
            ? QByteArrayView(heapCopy)
            : QByteArrayView(QResource(QStringLiteral(":/test/SAMPLE")).data(), expected.size());
    ReleaseImagePages(bytes);
    QVERIFY(bytes == expected);
}

void PlatformTest::missingResourceRaisesItsName_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("message");
    QTest::addRow("by name") << u":/test"_qs << u"XYZkata"_qs
                             << u"XYZkata リソースが見つかりません"_qs;
    // Stored, but under another prefix: the lookup keeps to the one it is given.
    QTest::addRow("under another prefix")
        << u":/clips"_qs << u"sample"_qs << u"sample リソースが見つかりません"_qs;
}

void PlatformTest::missingResourceRaisesItsName()
{
    QFETCH(QString, prefix);
    QFETCH(QString, resource);
    QFETCH(QString, message);
    QCOMPARE(RaisedMessage([&] { TResourceStream stream(prefix, resource); }), message);
}

SUMIRO_TEST_MAIN(PlatformTest, QApplication)
#include "tst_platform.moc"
