// The reliability table: each fault is made real and met by the real main window, in a child
// process that runs the real event loop in a scratch working directory.
#include "application.h"
#include "catalogue.h"
#include "clipresources.h"
#include "filewriter.h"
#include "fmain.h"
#include "mediaengine.h"
#include "mediaplayer.h"
#include "playback.h"
#include "practice.h"
#include "practicepicture.h"
#include "practiceview.h"
#include "support/faults.h"
#include "support/processinfo.h"
#include "support/scenario.h"
#include "support/testfiles.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// What makes a fault real returns what lifts it.
using Lift = std::function<void()>;

constexpr int kClipRow = 5; // カ
const QByteArray kOtherProgramBytes = "another program's file";
constexpr int kChildTimeoutMs = 150000;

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
    Lift (*fault)() = nullptr; // the row's, for refusedThenPlayed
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

    // Asks for the sheet's print, as the list's menu does; notes whether the printing's
    // libraries are loaded before the first print and after each.
    void print()
    {
        script.then([this] {
            if (m_printing.isEmpty())
                m_printing << printingLoaded();
            Application::Guard([this] { m_form.PrintSheetClick(); });
            m_printing << printingLoaded();
        });
    }

    // The row's fault made before a print, which it refuses, and lifted before the next: that
    // print loads the printing.
    void printRefusedThenLoaded()
    {
        script.then([this] { m_lift = fault(); });
        print();
        script.then([this] { std::exchange(m_lift, {})(); });
        print();
        close();
    }

    // The row's fault made before a showing, which it refuses, and lifted after it: the next
    // showing plays to its end.
    void refusedThenPlayed()
    {
        script.then([this] { m_lift = fault(); });
        show();
        script.then([this] { std::exchange(m_lift, {})(); });
        showToTheEnd();
        close();
    }

    // What the panel shows once a showing has ended: the practice's invitation, drawn, and the
    // fonts its glyphs come from.
    void reportInvitation()
    {
        script.then([this] {
            const Practice &practice = m_form.practice();
            const QRect text = QRectF(PracticePicture::TextArea().topLeft() / 2,
                                      PracticePicture::TextArea().size() / 2)
                                   .toAlignedRect();
            // What the view paints there, over nothing.
            const QImage shown = practice.view()->grab(text).toImage();
            int inked = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    inked += qAlpha(shown.pixel(x, y)) > 0 ? 1 : 0;
            QTextLayout lines(practice.text(), PracticePicture::TextFont(practice.text()));
            lines.beginLayout();
            lines.createLine();
            lines.endLayout();
            QStringList fonts;
            int missing = 0;
            for (const QGlyphRun &run : lines.glyphRuns()) {
                fonts << run.rawFont().familyName();
                missing += int(run.glyphIndexes().count(0));
            }
            report << QStringLiteral("invited=%1").arg(practice.state() == Practice::State::Invited)
                   << QStringLiteral("invitationInked=%1").arg(inked > 200 ? 1 : 0)
                   << QStringLiteral("invitationFonts=%1").arg(fonts.join(u','))
                   << QStringLiteral("invitationInNoto=%1")
                          .arg(fonts.join(u',').contains(u"Noto Sans CJK") ? 1 : 0)
                   << QStringLiteral("invitationMissingGlyphs=%1").arg(missing);
        });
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
               << QStringLiteral("printing=%1").arg(m_printing.join(u','))
               << QStringLiteral("exec=%1").arg(exitCode);
        for (const QString &line : std::as_const(report))
            std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }

private:
    // Qt's print support, CUPS or the printing module mapped into the process.
    static QString printingLoaded()
    {
        for (const QString &file : ProcessInfo::MappedFiles()) {
            const QString name = QFileInfo(file).fileName();
            if (name.startsWith(u"libQt6PrintSupport") || name.startsWith(u"libcups") ||
                name.contains(u"sumiro-print"))
                return QStringLiteral("loaded");
        }
        return QStringLiteral("unloaded");
    }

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
    Lift m_lift;
    QStringList m_boxes;
    QStringList m_outcomes;
    QStringList m_printing; // before the first print, then after each
    int m_notified = 0;
    bool m_playing = false;
    bool m_closing = false;
    QString m_afterClose;
};

void replaceWithOtherProgramsFile(const QString &name)
{
    const QString other = name + QStringLiteral(".other");
    if (!TestFiles::Write(other, kOtherProgramBytes) || !QFile::remove(name) ||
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
    bool stderrIsOneLine = false;                // its standard error is reported as "stderr"
    std::shared_ptr<Faults::CopyForAnyone> copy; // what a child running as nobody runs
    std::shared_ptr<Faults::HiddenNotoCjk> hiddenNoto;
};

// Parent side.
void directoryInTheWay(Run &run)
{
    QVERIFY(QDir(run.dir).mkpath(QStringLiteral("temp2.wmv")));
    run.usersFiles.insert(QStringLiteral("temp2.wmv/inside"), "the user's");
}

// A link planted where the program writes its own file: the link is replaced, never followed.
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

// Child side: the faults that a showing meets and that are lifted before the next.
template <typename Fault, typename... Arguments> Lift Made(const char *what, Arguments... arguments)
{
    auto fault = std::make_shared<Fault>(arguments...);
    if (const QString error = fault->error(); !error.isEmpty())
        qFatal("%s: %s", what, qPrintable(error));
    return [fault]() mutable { fault.reset(); };
}

Lift unwritableDirectory()
{
    return Made<Faults::UnwritableDirectory>("directory still writable", QDir::currentPath());
}

Lift fileSizeLimit()
{
    auto limit = std::make_shared<Faults::FileSizeLimit>(64 * 1024);
    return [limit]() mutable { limit.reset(); };
}

Lift smallFileSystem()
{
    return Made<Faults::SmallFileSystem>("no small file system", QDir::currentPath(), 64 * 1024);
}

// The printing module broken or missing, as a package installed in part would leave it.
Lift printingModuleHidden()
{
    const QFileInfo module(QStringLiteral(SUMIRO_PRINTING_MODULE));
    return Made<Faults::HiddenLibrary>("printing module not hidden", module.path(),
                                       module.fileName());
}

// The limit on threads is set as the child starts (Setup::limitsThreads).
Lift processLimit()
{
    return [] { Faults::LiftProcessLimit(); };
}

// Child side: the scripted user.
void refusedThenPlayed(Child &c)
{
    c.refusedThenPlayed();
}

void showOnce(Child &c)
{
    c.show();
    c.close();
}

void showTwice(Child &c)
{
    c.show();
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

void showToTheInvitation(Child &c)
{
    c.showToTheEnd();
    c.reportInvitation();
    c.close();
}

// Parent side: a machine whose Japanese font is not Noto CJK.
void notoHidden(Run &run)
{
    run.hiddenNoto = std::make_shared<Faults::HiddenNotoCjk>();
    QVERIFY2(run.hiddenNoto->error().isEmpty(), qPrintable(run.hiddenNoto->error()));
    run.hiddenNoto->hideIn(run.env);
}

// Parent side: no print scheduler to ask, wherever the machine's own lies.
void noPrintScheduler(Run &run)
{
    run.env.insert(u"CUPS_SERVER"_qs, run.dir + u"/no-scheduler.sock"_qs);
}

void showThenPrint(Child &c)
{
    c.showToTheEnd();
    c.print();
    c.close();
}

void printRefusedThenLoaded(Child &c)
{
    c.printRefusedThenLoaded();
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

// Child side, for the rows of another copy, a strange folder and a limit on threads.
void otherCopyWritesWhileTheEngineLoads(Child &c)
{
    // The engine's load held back until this copy has written its clip and waits in Open; then
    // another copy puts its own file under the same name, and the load goes on.
    MediaEngine::SetLoadHook([] {
        while (!QFileInfo::exists(QStringLiteral("temp2.wmv")))
            QThread::msleep(5);
        replaceWithOtherProgramsFile(QStringLiteral("temp2.wmv"));
    });
    c.showToTheEnd();
    c.close();
}

// Parent side: a run of the program's writer killed at its rename an hour ago.
void killedAtTheRename(Run &run)
{
    QProcess writer;
    writer.setWorkingDirectory(run.dir);
    writer.start(QCoreApplication::applicationFilePath(), {u"--write-killed-at-rename"_qs});
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    const QFileInfoList parts =
        QDir(run.dir).entryInfoList({u".temp2.wmv.*.part"_qs}, QDir::Files | QDir::Hidden);
    QCOMPARE(parts.size(), 1);
    QVERIFY(parts[0].size() > 100000);
    QFile part(parts[0].filePath());
    QVERIFY(part.open(QIODevice::ReadWrite));
    QVERIFY(part.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
}

// The child runs as nobody: the folder it works in is nobody's, and it runs a copy of this
// program and the engine's module that nobody can read wherever the build tree lies.
void runAsNobody(Run &run)
{
    QVERIFY(::chown(QFile::encodeName(run.dir).constData(), 65534, 65534) == 0);
    run.copy = std::make_shared<Faults::CopyForAnyone>(
        QStringList{run.program, QStringLiteral(SUMIRO_ENGINE_MODULE)});
    QVERIFY2(run.copy->error().isEmpty(), qPrintable(run.copy->error()));
    run.program = run.copy->pathOf(run.program);
}

struct Setup
{
    const char *row;
    void (*prepare)(Run &) = nullptr;  // in the parent, before the child starts
    void (*script)(Child &) = nullptr; // in the child; none where the row runs the real program
    Lift (*fault)() = nullptr;         // what refusedThenPlayed meets at its first showing
    // The error boxes the user sees, in their order: "create:<cause>" the file-creation message
    // for temp2.wmv; "media" the media system's text; "text:<text>" that text; "starts:<text>"
    // a text that begins so.
    QStringList boxes = {};
    // key=value lines the child must report (exit, crashed: from the process), besides kClosed,
    // which every scenario's close must leave.
    QStringList facts = {};
    // What the working directory holds once the program has ended.
    QString left = {};
    // Made with a mount: the child needs a mount namespace of its own, and skips without one.
    bool mounts = false;
    bool hidesEngine = false;   // from the child, before its application starts
    bool limitsThreads = false; // the child runs as nobody, allowed no thread more than it has
    // The working directory: a folder of that name (bytes, made with ::mkdir) in the scratch.
    QByteArray folder = {};
};

const QStringList kClosed{u"open=0"_qs, u"fds=0"_qs,  u"clipsReleased=1"_qs,
                          u"exec=0"_qs, u"exit=0"_qs, u"crashed=0"_qs};
const QStringList kRefused{u"button=1"_qs, u"filecheck=2"_qs};

// A fault that a showing meets, then lifted: that showing refused with the box, the next played.
Setup refusedThenPlayedRow(Setup row, const QString &box)
{
    row.script = refusedThenPlayed;
    row.boxes = {box};
    row.facts += QStringList{u"shows=refused,played"_qs} + kRefused;
    row.left = u"temp2.wmv"_qs;
    return row;
}

const QList<Setup> &setups()
{
    static const QList<Setup> all{
        refusedThenPlayedRow({.row = "working directory not writable",
                              .fault = unwritableDirectory,
                              .facts = {u"afterFault="_qs},
                              .mounts = true},
                             u"create:Read-only file system"_qs),
        {.row = "a directory named temp2.wmv in the way",
         .prepare = directoryInTheWay,
         .script = showOnce,
         .boxes = {u"create:Is a directory"_qs},
         .facts = QStringList{u"afterFault=temp2.wmv"_qs, u"shows=refused"_qs} + kRefused,
         .left = u"temp2.wmv"_qs},
        {.row = "temp2.wmv a symlink to a file of the user's",
         .prepare = symlinkToUsersFile,
         .script = showToTheEnd,
         .facts = QStringList{u"shows=played"_qs},
         .left = u"notes.txt,temp2.wmv"_qs},
        refusedThenPlayedRow({.row = "file-size limit reached while writing",
                              .fault = fileSizeLimit,
                              .facts = {u"afterFault="_qs}},
                             u"create:File too large"_qs),
        refusedThenPlayedRow({.row = "the disk full while writing",
                              .fault = smallFileSystem,
                              .facts = {u"afterFault="_qs},
                              .mounts = true},
                             u"create:No space left on device"_qs),
        {.row = "previous temp file deleted while open",
         .script = previousDeleted,
         .facts = QStringList{u"shows=played,played"_qs},
         .left = u"temp1.wmv"_qs},
        {.row = "previous temp file replaced while open",
         .prepare = otherProgramsTemp2,
         .script = previousReplaced,
         .facts = QStringList{u"shows=played,played"_qs},
         .left = u"temp1.wmv,temp2.wmv"_qs},
        // What plays is what this copy wrote, not what another put under the name since.
        {.row = "another copy writes temp2.wmv while the engine loads",
         .prepare = otherProgramsTemp2,
         .script = otherCopyWritesWhileTheEngineLoads,
         .facts = QStringList{u"shows=played"_qs, u"lastError="_qs},
         .left = u"temp2.wmv"_qs},
        // Names unzipped from an archive made on Windows: CP932 bytes, no valid UTF-8.
        {.row = "the working folder's name not UTF-8",
         .script = showToTheEnd,
         .facts = QStringList{u"shows=played"_qs},
         .left = u"temp2.wmv"_qs,
         .folder = QByteArray("\x83\x4a\x83\x5e\x83\x4a\x83\x69")},
        {.row = "a run killed at its rename an hour ago",
         .prepare = killedAtTheRename,
         .script = showToTheEnd,
         .facts = QStringList{u"shows=played"_qs},
         .left = u"temp2.wmv"_qs},
        // What the program draws itself at a showing's end takes the Japanese font there is.
        {.row = "no Noto CJK, another Japanese font",
         .prepare = notoHidden,
         .script = showToTheInvitation,
         .facts = QStringList{u"shows=played"_qs, u"invited=1"_qs, u"invitationInked=1"_qs,
                              u"invitationInNoto=0"_qs, u"invitationMissingGlyphs=0"_qs},
         .left = u"temp2.wmv"_qs},
        {.row = "closing before any showing",
         .script = closeOnly,
         .facts = QStringList{u"shows="_qs, u"notified=0"_qs}},
        {.row = "closing during playback",
         .script = closeDuringPlayback,
         .facts = QStringList{u"notified=1"_qs},
         .left = u"temp2.wmv"_qs},
        {.row = "closing right after the completion",
         .script = closeAfterCompletion,
         .facts = QStringList{u"shows=played"_qs, u"notified=1"_qs},
         .left = u"temp2.wmv"_qs},
        {.row = "a completion arriving after the close began",
         .script = closeDuringPlayback,
         .facts = QStringList{u"late=untouched"_qs, u"lateButton=1"_qs, u"lateFileCheck=1"_qs},
         .left = u"temp2.wmv"_qs},
        // The engine missing or broken: no media device, as on a machine without one.
        {.row = "the engine cannot be loaded",
         .script = showOnce,
         .boxes = {u"media"_qs},
         .facts = QStringList{u"shows=refused"_qs, u"notified=0"_qs,
                              u"lastError=MCI デバイスがありません"_qs} +
                  kRefused,
         .left = u"temp2.wmv"_qs,
         .mounts = true,
         .hidesEngine = true},
        // Each click is told again: the failure is not remembered as "nothing to say".
        {.row = "the engine cannot be loaded, asked for twice",
         .script = showTwice,
         .boxes = {u"media"_qs, u"media"_qs},
         .facts = QStringList{u"shows=refused,refused"_qs, u"notified=0"_qs,
                              u"lastError=MCI デバイスがありません"_qs},
         .left = u"temp2.wmv"_qs,
         .mounts = true,
         .hidesEngine = true},
        // Under a limit on processes no thread can be started for the engine or the player;
        // once it is lifted the next click plays.
        refusedThenPlayedRow({.row = "no thread can be started, then one can",
                              .prepare = runAsNobody,
                              .fault = processLimit,
                              .facts = {u"lastError="_qs},
                              .limitsThreads = true},
                             u"text:MCI デバイスがありません"_qs),
        // Neither the first paint nor a showing loads Qt's print support and CUPS: a print does.
        {.row = "a print after a showing, with no scheduler",
         .prepare = noPrintScheduler,
         .script = showThenPrint,
         .boxes = {u"starts:印刷できません。印刷システム (CUPS) に接続できません。"_qs},
         .facts = QStringList{u"shows=played"_qs, u"printing=unloaded,loaded"_qs},
         .left = u"temp2.wmv"_qs},
        // The error box offers the PDF, which needs no printing module; the next print loads it.
        {.row = "the printing module cannot be loaded, then can",
         .prepare = noPrintScheduler,
         .script = printRefusedThenLoaded,
         .fault = printingModuleHidden,
         .boxes = {u"starts:印刷できません。印刷の部品 (sumiro-print) を読み込めません。"_qs,
                   u"starts:印刷できません。印刷システム (CUPS) に接続できません。"_qs},
         .facts = QStringList{u"shows="_qs, u"printing=unloaded,unloaded,loaded"_qs},
         .mounts = true},
        {.row = "no display at all",
         .prepare = noDisplay,
         .facts = {u"crashed=0"_qs, u"exit=1"_qs,
                   u"stderr=sumiro: no display to show the window on "
                   "(DISPLAY and WAYLAND_DISPLAY are not set)"_qs}},
    };
    return all;
}

const Setup *setupOf(QByteArrayView row)
{
    for (const Setup &setup : setups()) {
        if (row == setup.row)
            return &setup;
    }
    return nullptr;
}

int runScenario(const Setup &setup)
{
    Child child;
    child.fault = setup.fault;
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
    if (!setup.folder.isEmpty() && ::chdir(setup.folder.constData()) != 0)
        qFatal("cannot enter the folder: %s", std::strerror(errno));
    if (setup.limitsThreads) {
        if (const QString error = Faults::LimitProcesses(1); !error.isEmpty())
            qFatal("cannot limit the processes: %s", qPrintable(error));
    }
    // Before anything can load the engine: it starts loading once the window is painted.
    std::optional<Faults::HiddenEngine> hidden;
    if (setup.hidesEngine) {
        hidden.emplace();
        if (!hidden->error().isEmpty())
            qFatal("cannot hide the engine: %s", qPrintable(hidden->error()));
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
    void sheetWithoutNotoTakesAnotherJapaneseFont();
    void refusedNamespaceIsAReasonNotAnAbort();
};

void FaultTest::faultTable_data()
{
    // Each row is its set-up, by its place in the list.
    QTest::addColumn<int>("setupIndex");
    for (qsizetype i = 0; i < setups().size(); ++i)
        QTest::addRow("%s", setups()[i].row) << int(i);
}

void FaultTest::faultTable()
{
    QFETCH(int, setupIndex);
    const Setup *setup = &setups().at(setupIndex);
    const QStringList &expectedBoxes = setup->boxes;
    const QStringList facts = setup->script ? setup->facts + kClosed : setup->facts;
    const QString &left = setup->left;

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QString dir = QFileInfo(scratch.path()).canonicalFilePath();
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
        QVERIFY(TestFiles::Write(dir + u'/' + it.key(), it.value()));
    const QByteArray folder = QFile::encodeName(dir) + '/' + setup->folder;
    if (!setup->folder.isEmpty())
        QVERIFY(::mkdir(folder.constData(), 0777) == 0);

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
    QStringList boxes;
    for (const QString &line : lines) {
        if (line.startsWith(u"box="))
            boxes << line.mid(4);
    }
    QVERIFY2(boxes.size() == expectedBoxes.size(), qPrintable(context));
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QString &box = expectedBoxes[i];
        const QString caption = boxes[i].section(u'|', 0, 0);
        const QString text = boxes[i].section(u'|', 1);
        QCOMPARE(caption, u"tst_faults"_qs);
        if (box.startsWith(u"create:")) {
            QCOMPARE(text, QStringLiteral("ファイル \"%1/temp2.wmv\" を作成できません。%2.")
                               .arg(dir, box.section(u':', 1)));
        } else if (box.startsWith(u"text:")) {
            QVERIFY2(text == box.mid(5) + u'.' || text == box.mid(5), qPrintable(text));
        } else if (box.startsWith(u"starts:")) {
            QVERIFY2(text.startsWith(box.mid(7)), qPrintable(text));
        } else {
            const QString mediaText = report.value(QStringLiteral("lastError"));
            QVERIFY2(!mediaText.isEmpty(), qPrintable(context));
            QVERIFY2(text == mediaText + u'.' || text == mediaText, qPrintable(text));
            QVERIFY(!text.startsWith(u"ファイル"));
        }
    }

    // The folder read by a name that is valid text.
    if (!setup->folder.isEmpty()) {
        QVERIFY(QFileInfo(dir + u"/folder"_qs).exists() == false);
        QVERIFY(::rename(folder.constData(), QFile::encodeName(dir + u"/folder"_qs).constData()) ==
                0);
        QCOMPARE(listing(dir), u"folder"_qs);
        dir += u"/folder"_qs;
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

// The sheet tool on a machine whose Japanese font is not Noto CJK: the sheet written, its text in
// the font there is.
void FaultTest::sheetWithoutNotoTakesAnotherJapaneseFont()
{
    const Faults::HiddenNotoCjk hidden;
    QVERIFY2(hidden.error().isEmpty(), qPrintable(hidden.error()));
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    hidden.hideIn(env);
    const QString pdf = scratch.filePath(u"sheet.pdf"_qs);
    QProcess sheet;
    sheet.setProcessEnvironment(env);
    sheet.setWorkingDirectory(scratch.path());
    sheet.start(QStringLiteral(SUMIRO_SHEET_EXECUTABLE), {u"カ"_qs, u"-o"_qs, pdf});
    QVERIFY(sheet.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(sheet.readAllStandardError());
    QCOMPARE(sheet.exitStatus(), QProcess::NormalExit);
    QVERIFY2(sheet.exitCode() == 0, qPrintable(err));
    QVERIFY2(TestFiles::Read(pdf).startsWith("%PDF-"), qPrintable(err));

    QProcess fonts;
    fonts.start(u"pdffonts"_qs, {pdf});
    QVERIFY(fonts.waitForFinished(30000));
    const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
    qInfo("fonts of the sheet:\n%s", qPrintable(list));
    QVERIFY2(!list.contains(u"NotoSansCJK"), qPrintable(list));
    // A header of two lines, then one line for each font embedded.
    QVERIFY2(list.trimmed().count(u'\n') >= 2, qPrintable(list));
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
    if (argc == 2 && qstrcmp(argv[1], "--write-killed-at-rename") == 0) {
        if (const QString error = Faults::KillAtNextRename(); !error.isEmpty())
            qFatal("cannot be killed at the rename: %s", qPrintable(error));
        WriteFileReplacing(u"temp2.wmv"_qs, TestFiles::Read(ClipResources::path(kClipRow + 1)));
        qFatal("not killed at the rename");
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
