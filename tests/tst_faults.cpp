// The reliability table: each fault is made real and met by the real main window, in a child
// process that runs the real event loop in a scratch working directory.
#include "application.h"
#include "catalogue.h"
#include "clipresources.h"
#include "fmain.h"
#include "mediaplayer.h"
#include "playback.h"
#include "support/faults.h"
#include "support/processinfo.h"
#include "support/scenario.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

constexpr int kClipRow = 5; // カ
const QByteArray kOtherProgramBytes = "another program's file";
constexpr int kChildTimeoutMs = 150000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the directory holds, hidden part files included.
QString listing(const QString &dir)
{
    return QDir(dir)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name)
        .join(u',');
}

// ---- child side: one scenario through the real window -------------------------------------

class Child
{
public:
    Child()
    {
        Application::SetErrorPresenter([this](const QString &caption, const QString &text) {
            m_boxes << caption + u'|' + text;
        });
        m_form.show();
        m_form.lbKata->setCurrentRow(kClipRow);
        QObject::connect(m_form.MediaPlayer1, &TMediaPlayer::notified, &m_form,
                         [this] { onNotified(); });
    }

    Scenario script;
    QStringList report;
    std::optional<Faults::UnwritableDirectory> unwritable;
    std::optional<Faults::FileSizeLimit> sizeLimit;
    bool closeRightAfterCompletion = false;

    // Presses the show button; after a refused showing records what the user is left with.
    void show()
    {
        script.then([this] {
            const int boxes = static_cast<int>(m_boxes.size());
            m_form.Button1->click();
            if (m_form.Button1->isEnabled()) {
                m_outcomes << (m_boxes.size() > boxes ? u"refused"_qs : u"ignored"_qs);
                report << QStringLiteral("button=1")
                       << QStringLiteral("filecheck=%1").arg(FileCheck)
                       << QStringLiteral("afterFault=%1").arg(listing(QDir::currentPath()));
            } else {
                m_playing = true;
            }
        });
    }

    void awaitFirstPicture()
    {
        script.when([this] { return m_form.MediaPlayer1->PaintedFrameTime() > 0; });
    }

    // Waits for the completion of the showing that is playing.
    void awaitCompletion()
    {
        script.when([this] { return !m_playing; });
    }

    void showToTheEnd()
    {
        show();
        awaitCompletion();
    }

    void close()
    {
        script.then([this] { closeNow(); });
    }

    // After the event loop: what is left.
    void finish(int exitCode)
    {
        for (const QString &box : std::as_const(m_boxes))
            report << u"box="_qs + box;
        report << QStringLiteral("shows=%1").arg(m_outcomes.join(u','))
               << QStringLiteral("notified=%1").arg(m_notified)
               << QStringLiteral("open=%1").arg(m_form.MediaPlayer1->IsOpen() ? 1 : 0)
               << QStringLiteral("fds=%1").arg(ProcessInfo::OpenDescriptorsOn(u"temp1.wmv"_qs) +
                                               ProcessInfo::OpenDescriptorsOn(u"temp2.wmv"_qs))
               << QStringLiteral("clipsReleased=%1").arg(!RSKata[1] && !RSKata[RSMaxNum] ? 1 : 0)
               << QStringLiteral("lastError=%1").arg(m_form.MediaPlayer1->LastError())
               << QStringLiteral("exec=%1").arg(exitCode);
        for (const QString &line : std::as_const(report))
            std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }

private:
    // Closes as the user does, with the close button.
    void closeNow()
    {
        m_closing = true;
        m_form.BitBtn1->click();
        m_afterClose = snapshot();
    }

    void onNotified()
    {
        ++m_notified;
        if (m_closing) {
            // A completion that came after the close began: only the button and FileCheck move.
            report << QStringLiteral("late=%1").arg(snapshot() == m_afterClose ? u"untouched"_qs
                                                                               : snapshot())
                   << QStringLiteral("lateButton=%1").arg(m_form.Button1->isEnabled() ? 1 : 0)
                   << QStringLiteral("lateFileCheck=%1").arg(FileCheck);
            return;
        }
        if (!m_playing)
            return;
        m_playing = false;
        m_outcomes << (m_form.MediaPlayer1->PaintedFrameTime() > 0 ? u"played"_qs
                                                                   : u"unpainted"_qs);
        if (closeRightAfterCompletion) {
            QMetaObject::invokeMethod(
                &m_form, [this] { closeNow(); }, Qt::QueuedConnection);
        }
    }

    // Everything a completion could wrongly touch, except the button and FileCheck.
    QString snapshot() const
    {
        QStringList files;
        const QFileInfoList entries = QDir::current().entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries)
            files << QStringLiteral("%1:%2").arg(entry.fileName()).arg(entry.size());
        return QStringList{QString::number(m_form.isVisible()),
                           QString::number(m_form.MediaPlayer1->IsOpen()),
                           m_form.MediaPlayer1->FileName(),
                           QString::number(m_form.MediaPlayer1->PaintedFrameTime()),
                           QString::number(MPStChk),
                           QString::number(!RSKata[1]),
                           QString::number(m_boxes.size()),
                           QString::number(m_form.lbKata->currentRow()),
                           files.join(u' ')}
            .join(u';');
    }

    TForm1 m_form;
    QStringList m_boxes;
    QStringList m_outcomes;
    int m_notified = 0;
    bool m_playing = false;
    bool m_closing = false;
    QString m_afterClose;
};

void replaceWithOtherProgramsFile(const QString &name)
{
    const QString other = name + QStringLiteral(".other");
    if (!writeFile(other, kOtherProgramBytes) || !QFile::remove(name) ||
        !QFile::rename(other, name))
        qFatal("cannot replace %s", qPrintable(name));
}

// ---- each row's set-up ----------------------------------------------------------------------

// What the parent prepares for a row, and what it checks besides the table's columns.
struct Run
{
    QString dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString program = QCoreApplication::applicationFilePath();
    QStringList arguments; // --scenario and the row's name, for a child of this program
    // The user's own files, written first, which must come through byte for byte.
    QMap<QString, QByteArray> usersFiles;
    // Temp files another program has put in place; any other one left must be the clip.
    QMap<QString, QByteArray> othersFiles;
    bool stderrIsOneLine = false; // its standard error is reported as "stderr"
};

// Parent side.
void directoryInTheWay(Run &run)
{
    QVERIFY(QDir(run.dir).mkpath(QStringLiteral("temp2.wmv")));
    run.usersFiles.insert(QStringLiteral("temp2.wmv/inside"), "the user's");
}

void symlinkToUsersFile(Run &run)
{
    run.usersFiles.insert(QStringLiteral("notes.txt"), "the user's notes");
    QVERIFY(QFile::link(QStringLiteral("notes.txt"), run.dir + QStringLiteral("/temp2.wmv")));
}

void otherProgramsTemp2(Run &run)
{
    run.othersFiles.insert(QStringLiteral("temp2.wmv"), kOtherProgramBytes);
}

// The real program, started without any display.
void noDisplay(Run &run)
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        run.env.remove(QString::fromLatin1(name));
    run.program = QStringLiteral(SUMIRO_EXECUTABLE);
    run.stderrIsOneLine = true;
}

// Child side: the scripted user.
void unwritableThenWritable(Child &c)
{
    c.script.then([&c] {
        c.unwritable.emplace(QDir::currentPath());
        if (!c.unwritable->error().isEmpty())
            qFatal("directory still writable: %s", qPrintable(c.unwritable->error()));
    });
    c.show();
    c.script.then([&c] { c.unwritable.reset(); });
    c.showToTheEnd();
    c.close();
}

void sizeLimitThenNone(Child &c)
{
    c.script.then([&c] { c.sizeLimit.emplace(64 * 1024); });
    c.show();
    c.script.then([&c] { c.sizeLimit.reset(); });
    c.showToTheEnd();
    c.close();
}

void showOnce(Child &c)
{
    c.show();
    c.close();
}

void showToTheEnd(Child &c)
{
    c.showToTheEnd();
    c.close();
}

void previousDeleted(Child &c)
{
    c.show();
    c.awaitFirstPicture();
    c.script.then([] { QFile::remove(QStringLiteral("temp2.wmv")); });
    c.awaitCompletion();
    c.showToTheEnd();
    c.close();
}

void previousReplaced(Child &c)
{
    c.showToTheEnd();
    c.script.then([] { replaceWithOtherProgramsFile(QStringLiteral("temp2.wmv")); });
    c.showToTheEnd();
    c.close();
}

void closeOnly(Child &c)
{
    c.close();
}

void closeDuringPlayback(Child &c)
{
    c.show();
    c.awaitFirstPicture();
    c.close();
}

void closeAfterCompletion(Child &c)
{
    c.closeRightAfterCompletion = true;
    c.showToTheEnd();
}

struct Setup
{
    const char *row;
    void (*prepare)(Run &);  // in the parent, before the child starts
    void (*script)(Child &); // in the child; none where the row runs the real program
    // Made with a mount: the child needs a mount namespace of its own, and skips without one.
    bool mounts = false;
    bool hidesFfmpeg = false; // from the child, before its application starts
};

const Setup kSetups[] = {
    {"working directory not writable", nullptr, unwritableThenWritable, true},
    {"a directory named temp2.wmv in the way", directoryInTheWay, showOnce},
    {"temp2.wmv a symlink to a file of the user's", symlinkToUsersFile, showToTheEnd},
    {"file-size limit reached while writing", nullptr, sizeLimitThenNone},
    {"previous temp file deleted while open", nullptr, previousDeleted},
    {"previous temp file replaced while open", otherProgramsTemp2, previousReplaced},
    {"closing before any showing", nullptr, closeOnly},
    {"closing during playback", nullptr, closeDuringPlayback},
    {"closing right after the completion", nullptr, closeAfterCompletion},
    {"a completion arriving after the close began", nullptr, closeDuringPlayback},
    {"FFmpeg cannot be loaded", nullptr, showOnce, true, true},
    {"no display at all", noDisplay, nullptr},
};

const Setup *setupOf(QByteArrayView row)
{
    for (const Setup &setup : kSetups) {
        if (row == setup.row)
            return &setup;
    }
    return nullptr;
}

int runScenario(const Setup &setup)
{
    Child child;
    setup.script(child);
    // A scenario stuck on a wait ends the child with what it saw so far.
    QTimer::singleShot(kChildTimeoutMs - 30000, [&child] {
        child.finish(-1);
        std::_Exit(3);
    });
    child.script.start();
    const int result = QApplication::exec();
    child.finish(result);
    return result;
}

// The child's main: the fault's set-up that must come first, then the scripted user.
int runChild(const Setup &setup, int &argc, char **argv)
{
    if (setup.mounts) {
        if (const QString error = Faults::EnterPrivateMountNamespace(); !error.isEmpty()) {
            std::printf("skip=%s\n", error.toUtf8().constData());
            return 0;
        }
    }
    // Before anything can load the engine: it starts loading once the window is painted.
    std::optional<Faults::HiddenFfmpeg> hidden;
    if (setup.hidesFfmpeg) {
        hidden.emplace();
        if (!hidden->error().isEmpty())
            qFatal("cannot hide FFmpeg: %s", qPrintable(hidden->error()));
    }
    QApplication app(argc, argv);
    return runScenario(setup);
}

} // namespace

// ---- parent side ---------------------------------------------------------------------------

class FaultTest : public QObject
{
    Q_OBJECT

private slots:
    void faultTable_data();
    void faultTable();
    void refusedNamespaceIsAReasonNotAnAbort();
};

void FaultTest::faultTable_data()
{
    // Each row's set-up is its entry in kSetups, by the row's name.
    // The error box the user sees: "" none; "create:<cause>" the file-creation message for
    // temp2.wmv; "media" the media system's text.
    QTest::addColumn<QString>("box");
    // key=value lines the child must report (exit, crashed: from the process).
    QTest::addColumn<QStringList>("facts");
    // What the directory holds once the program has ended.
    QTest::addColumn<QString>("left");

    const QStringList closed{u"open=0"_qs, u"fds=0"_qs,  u"clipsReleased=1"_qs,
                             u"exec=0"_qs, u"exit=0"_qs, u"crashed=0"_qs};
    const QStringList refused{u"button=1"_qs, u"filecheck=2"_qs};

    QTest::newRow("working directory not writable")
        << "create:Read-only file system"
        << QStringList{u"afterFault="_qs, u"shows=refused,played"_qs} + refused + closed
        << "temp2.wmv";
    QTest::newRow("a directory named temp2.wmv in the way")
        << "create:Is a directory"
        << QStringList{u"afterFault=temp2.wmv"_qs, u"shows=refused"_qs} + refused + closed
        << "temp2.wmv";
    QTest::newRow("temp2.wmv a symlink to a file of the user's")
        << "" << QStringList{u"shows=played"_qs} + closed << "notes.txt,temp2.wmv";
    QTest::newRow("file-size limit reached while writing")
        << "create:File too large"
        << QStringList{u"afterFault="_qs, u"shows=refused,played"_qs} + refused + closed
        << "temp2.wmv";
    QTest::newRow("previous temp file deleted while open")
        << "" << QStringList{u"shows=played,played"_qs} + closed << "temp1.wmv";
    QTest::newRow("previous temp file replaced while open")
        << "" << QStringList{u"shows=played,played"_qs} + closed << "temp1.wmv,temp2.wmv";
    QTest::newRow("closing before any showing")
        << "" << QStringList{u"shows="_qs, u"notified=0"_qs} + closed << "";
    QTest::newRow("closing during playback")
        << "" << QStringList{u"notified=1"_qs} + closed << "temp2.wmv";
    QTest::newRow("closing right after the completion")
        << "" << QStringList{u"shows=played"_qs, u"notified=1"_qs} + closed << "temp2.wmv";
    QTest::newRow("a completion arriving after the close began")
        << ""
        << QStringList{u"late=untouched"_qs, u"lateButton=1"_qs, u"lateFileCheck=1"_qs} + closed
        << "temp2.wmv";
    // FFmpeg's libraries missing or broken: no media device, as on a machine without one.
    QTest::newRow("FFmpeg cannot be loaded")
        << "media"
        << QStringList{u"shows=refused"_qs, u"notified=0"_qs,
                       u"lastError=MCI デバイスがありません"_qs} +
               refused + closed
        << "temp2.wmv";
    QTest::newRow("no display at all")
        << ""
        << QStringList{u"crashed=0"_qs, u"exit=1"_qs,
                       u"stderr=sumiro: no display to show the window on "
                       "(DISPLAY and WAYLAND_DISPLAY are not set)"_qs}
        << "";
}

void FaultTest::faultTable()
{
    QFETCH(QString, box);
    QFETCH(QStringList, facts);
    QFETCH(QString, left);
    const Setup *setup = setupOf(QTest::currentDataTag());
    QVERIFY2(setup, "the row has no set-up");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString dir = QFileInfo(scratch.path()).canonicalFilePath();
    const QByteArray clip = TestFiles::Read(ClipResources::path(kClipRow + 1));
    QVERIFY(clip.size() > 100000);

    Run run;
    run.dir = dir;
    if (setup->script)
        run.arguments = QStringList{u"--scenario"_qs, QString::fromUtf8(setup->row)};
    if (setup->prepare)
        setup->prepare(run);
    if (QTest::currentTestFailed())
        return;
    for (auto it = run.usersFiles.cbegin(); it != run.usersFiles.cend(); ++it)
        QVERIFY(writeFile(dir + u'/' + it.key(), it.value()));

    QProcess child;
    child.setProcessEnvironment(run.env);
    child.setWorkingDirectory(dir);
    child.start(run.program, run.arguments);
    QVERIFY2(child.waitForFinished(kChildTimeoutMs), "the child did not end");
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    QMultiMap<QString, QString> report;
    for (const QString &line : lines)
        report.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    if (report.contains(QStringLiteral("skip")))
        QSKIP(qPrintable(report.value(QStringLiteral("skip"))));
    report.insert(QStringLiteral("crashed"),
                  QString::number(child.exitStatus() == QProcess::CrashExit ? 1 : 0));
    // A sanitizer's report changes the exit status, not what app.exec() returned.
    report.insert(QStringLiteral("exit"), QString::number(child.exitCode()));
    if (run.stderrIsOneLine) {
        report.insert(QStringLiteral("stderr"), err.trimmed());
        QCOMPARE(err.count(u'\n'), 1);
    }
    const QString context =
        QStringLiteral("child: %1, exit code %2\n")
            .arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                           : QStringLiteral("ended"))
            .arg(child.exitCode()) +
        lines.join(u'\n') + u"\n--- stderr:\n"_qs + err.right(3000);

    for (const QString &fact : std::as_const(facts)) {
        const QString key = fact.section(u'=', 0, 0);
        QVERIFY2(report.contains(key), qPrintable(fact + u" not reported\n"_qs + context));
        QVERIFY2(
            report.values(key) == QStringList{fact.section(u'=', 1)},
            qPrintable(fact + u"; got "_qs + report.values(key).join(u" / ") + u'\n' + context));
    }

    // The error box: caption from the executable's name, the message with its closing dot.
    const QStringList boxes = report.values(QStringLiteral("box"));
    if (box.isEmpty()) {
        QVERIFY2(boxes.isEmpty(), qPrintable(context));
    } else {
        QCOMPARE(boxes.size(), 1);
        const QString caption = boxes[0].section(u'|', 0, 0);
        const QString text = boxes[0].section(u'|', 1);
        QCOMPARE(caption, u"tst_faults"_qs);
        if (box.startsWith(u"create:")) {
            QCOMPARE(text, QStringLiteral("ファイル \"%1/temp2.wmv\" を作成できません。%2.")
                               .arg(dir, box.section(u':', 1)));
        } else {
            const QString mediaText = report.value(QStringLiteral("lastError"));
            QVERIFY2(!mediaText.isEmpty(), qPrintable(context));
            QVERIFY2(text == mediaText + u'.' || text == mediaText, qPrintable(text));
            QVERIFY(!text.startsWith(u"ファイル"));
        }
    }

    // Nothing but what should be there: no cut-off clip, no stray part file; the clip where it
    // was written, the user's files and the other program's as they were.
    QCOMPARE(listing(dir), left);
    for (const QString &name : {u"temp1.wmv"_qs, u"temp2.wmv"_qs}) {
        const QFileInfo info(dir + u'/' + name);
        if (!info.isFile())
            continue;
        QVERIFY2(!info.isSymLink(), qPrintable(name));
        const QByteArray bytes = TestFiles::Read(info.filePath());
        if (run.othersFiles.contains(name))
            QCOMPARE(bytes, run.othersFiles.value(name));
        else
            QVERIFY2(bytes == clip, qPrintable(name + u" is not the clip"_qs));
    }
    for (auto it = run.usersFiles.cbegin(); it != run.usersFiles.cend(); ++it)
        QCOMPARE(TestFiles::Read(dir + u'/' + it.key()), it.value());
}

// In a chroot into a plain directory, as some package builders make, / is no mount point and its
// mounts cannot be made private: the rows that need a namespace of their own skip there, so
// asking for one tells why instead of ending the program.
void FaultTest::refusedNamespaceIsAReasonNotAnAbort()
{
    if (geteuid() != 0)
        QSKIP("only root makes faults with mounts");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {u"--enter-namespace-in-chroot"_qs, root.path()});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
             u"cannot make the mounts private: "_qs +
                 QString::fromLocal8Bit(std::strerror(EINVAL)));
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--scenario") == 0) {
        const Setup *setup = setupOf(argv[2]);
        if (!setup || !setup->script)
            qFatal("no scenario %s", argv[2]);
        return runChild(*setup, argc, argv);
    }
    if (argc == 3 && qstrcmp(argv[1], "--enter-namespace-in-chroot") == 0) {
        if (chroot(argv[2]) != 0 || chdir("/") != 0)
            qFatal("cannot chroot into %s: %s", argv[2], std::strerror(errno));
        std::printf("%s\n", Faults::EnterPrivateMountNamespace().toUtf8().constData());
        std::fflush(stdout);
        // Nothing after: a leak check at exit would look for a /proc the chroot does not have.
        std::_Exit(0);
    }
    QCoreApplication app(argc, argv);
    FaultTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
