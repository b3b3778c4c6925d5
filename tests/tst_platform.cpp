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
    void writeReplacesAPlantedSymlinkWithoutFollowingIt();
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

void PlatformTest::writeReplacesAPlantedSymlinkWithoutFollowingIt()
{
    const QString victim = m_dir->filePath(QStringLiteral("users-notes.txt"));
    QVERIFY(TestFiles::Write(victim, "keep me"));
#ifdef Q_OS_WIN
    // A symbolic link, not the shell's shortcut QFile::link makes there. Only an administrator or
    // developer mode may make one, and the system may say it made one that is not there.
    const QString native = QDir::toNativeSeparators(victim);
    const bool made = CreateSymbolicLinkW(L"temp2.wmv", reinterpret_cast<LPCWSTR>(native.utf16()),
                                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    if (!QFileInfo(QStringLiteral("temp2.wmv")).isSymLink())
        QSKIP(qPrintable(u"no symbolic link can be made here: "_qs +
                         (made ? u"none was made"_qs : qt_error_string(int(GetLastError())))));
#else
    QVERIFY(QFile::link(victim, QStringLiteral("temp2.wmv")));
#endif

    WriteFileReplacing(QStringLiteral("temp2.wmv"), payload());

    QCOMPARE(TestFiles::Read(victim), QByteArray("keep me"));
    QVERIFY(!QFileInfo(QStringLiteral("temp2.wmv")).isSymLink());
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), payload());
}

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
