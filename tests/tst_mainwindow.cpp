/*
 * Drives the real main window through Qt Test: it clicks, types and closes as a user would, then
 * checks the widgets, the clip files in the working directory and the program's globals. A shared
 * fixture is started before and finished after each test, and most showings end with a wait for
 * completion. One test starts this same executable again with a switch; main then runs a single
 * showing without the playback engine and prints the outcome, which the parent test parses.
 */
#include "application.h"
#include "catalogue.h"
#include "fmain.h"
#include "mediaplayer.h"
#include "playback.h"
#include "support/faults.h"
#include "support/storedclip.h"
#include "support/testfiles.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Run in a child process in which the engine cannot be loaded: one showing, then what the user saw.
int showWithoutTheEngine(int &argc, char **argv)
{
    // A refused namespace is no failure: the child exits with 0 and a "skip: " line, which the
    // parent turns into a skipped test.
    if (const QString error = Faults::EnterPrivateMountNamespace(); !error.isEmpty()) {
        std::printf("skip: %s\n", error.toUtf8().constData());
        return 0;
    }
    // Declared before the application and the form, so it is destroyed after them and outlasts the
    // whole showing.
    const Faults::HiddenEngine hidden;
    if (!hidden.error().isEmpty())
        qFatal("cannot hide the engine: %s", qPrintable(hidden.error()));
    QApplication app(argc, argv);
    QStringList shown;
    // Collects error boxes instead of presenting them, so nobody has to dismiss one. A box adds
    // two entries, caption and text.
    Application::SetErrorPresenter(
        [&](const QString &caption, const QString &text) { shown << caption << text; });
    TForm1 form;
    form.show();
    form.lbKata->setCurrentRow(5);
    form.Button1->click();
    // The parent reads this output by position: first caption|text, then button enabled, FileCheck
    // and clip open as numbers, such as "1 2 0".
    std::printf("%s\n%d %d %d\n", shown.join(u'|').toUtf8().constData(),
                form.Button1->isEnabled() ? 1 : 0, FileCheck, form.MediaPlayer1->IsOpen() ? 1 : 0);
    form.close();
    // Still two entries after the close means that the showing raised one box and closing added
    // none.
    std::printf("%s\n", shown.size() == 2 ? "closed" : "error at close");
    return 0;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void creationOpensCatalogueAndSelectsOneEntry();
    void firstShowingWritesTemp2SecondTemp1();
    void buttonIsDisabledUntilTheClipHasFinished();
    void selectionChangedDuringPlaybackWaitsForTheNextShowing();
    void clipPlaysAtHalfSizeInThePanel();
    void doubleClickShowsTheEntry();
    void closingEndsWithoutAnErrorBox_data();
    void closingEndsWithoutAnErrorBox();
    void unwritableDirectoryIsReportedAndTheButtonReturns();
    void missingEngineIsReportedAndTheButtonReturns();
    void everyPositionIsPickedOverManyStarts();

private:
    void waitForCompletion() { m_window.waitForCompletion(); }

    WindowFixture m_window;
};

// Qt Test calls this before each test function and again before each data row, so the rows of the
// closing test do not share a window.
void MainWindowTest::init()
{
    m_window.start();
}

void MainWindowTest::cleanup()
{
    m_window.finish();
}

void MainWindowTest::creationOpensCatalogueAndSelectsOneEntry()
{
    for (const char *name : {"MediaPlayer1", "Button1", "Panel1", "lbKata", "Label1", "BitBtn1"})
        QVERIFY2(m_window.form->findChild<QObject *>(QString::fromLatin1(name)), name);
    QCOMPARE(m_window.form->lbKata->count(), RSMaxNum);
    QCOMPARE(m_window.form->lbKata->selectedItems().size(), 1);
    QCOMPARE(m_window.form->Panel1->size(), QSize(512, 360));
    // FileCheck holds the number of the temp file the next showing writes: 2 at the start, 1 after
    // the first completed showing.
    QCOMPARE(FileCheck, 2);
    QCOMPARE(MPStChk, 0);
    // Opened once the window has been painted.
    QTRY_VERIFY(RSKata[1] && RSKata[71]);
}

void MainWindowTest::firstShowingWritesTemp2SecondTemp1()
{
    // Removed first, so that the file read below can only come from this click.
    QFile::remove(QStringLiteral("temp2.wmv"));
    m_window.form->lbKata->setCurrentRow(5);
    m_window.form->Button1->click();
    // List rows count from 0 and clips from 1, so row 5 is clip 6.
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), StoredClipBytes(6));
    QVERIFY(!QFile::exists(QStringLiteral("temp1.wmv")));
    QCOMPARE(MPStChk, 1);
    waitForCompletion();

    m_window.form->Button1->click();
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), StoredClipBytes(6));
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), StoredClipBytes(6));
    QCOMPARE(m_window.form->MediaPlayer1->FileName(), u"temp1.wmv"_qs);
    waitForCompletion();
}

void MainWindowTest::buttonIsDisabledUntilTheClipHasFinished()
{
    m_window.form->Button1->click();
    QVERIFY(!m_window.form->Button1->isEnabled());
    QCOMPARE(FileCheck, 2);
    // Neither a click nor Enter starts a second showing meanwhile.
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    QTest::keyClick(m_window.form->Button1, Qt::Key_Return);
    QTest::qWait(1000);
    QVERIFY(!m_window.form->Button1->isEnabled());
    QVERIFY(!QFile::exists(QStringLiteral("temp1.wmv")));
    waitForCompletion();
    // FileCheck changes at completion, not at the click: it was still 2 during playback. The clip
    // stays open after its end.
    QCOMPARE(FileCheck, 1);
    QVERIFY(m_window.form->MediaPlayer1->IsOpen());
}

void MainWindowTest::selectionChangedDuringPlaybackWaitsForTheNextShowing()
{
    m_window.form->lbKata->setCurrentRow(0);
    m_window.form->Button1->click();
    m_window.form->lbKata->setCurrentRow(70);
    QTest::qWait(500);
    // Row 0 gave clip 1. Selecting row 70 meanwhile changes neither the file nor the name being
    // played; clip 71 comes with the next click.
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), StoredClipBytes(1));
    QCOMPARE(m_window.form->MediaPlayer1->FileName(), u"temp2.wmv"_qs);
    waitForCompletion();
    m_window.form->Button1->click();
    QCOMPARE(TestFiles::Read(QStringLiteral("temp1.wmv")), StoredClipBytes(71));
    waitForCompletion();
}

void MainWindowTest::clipPlaysAtHalfSizeInThePanel()
{
    m_window.form->Button1->click();
    const QWidget *surface =
        m_window.form->Panel1->findChild<QWidget *>(QStringLiteral("VideoSurface"));
    QVERIFY(surface);
    // The surface is 8 pixels wider than the 512 pixel panel, which cuts off its right edge.
    QCOMPARE(surface->geometry(), QRect(0, 0, 520, 360));
    // The first frame has time 0, so a time above 0 shows that playback has moved on to a later
    // frame.
    QTRY_VERIFY_WITH_TIMEOUT(m_window.form->MediaPlayer1->PaintedFrameTime() > 0,
                             WindowFixture::kPlayTimeoutMs);
    QVERIFY(surface->isVisible());
    waitForCompletion();
}

void MainWindowTest::doubleClickShowsTheEntry()
{
    QListWidget *list = m_window.form->lbKata;
    // visualItemRect gives viewport coordinates, so the clicks go to the viewport and not to the
    // list itself.
    const QRect item = list->visualItemRect(list->item(10));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QCOMPARE(list->currentRow(), 10);
    QVERIFY(!m_window.form->Button1->isEnabled());
    QCOMPARE(TestFiles::Read(QStringLiteral("temp2.wmv")), StoredClipBytes(11));
    // While the clip plays, a double-click only selects.
    const QRect other = list->visualItemRect(list->item(30));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, other.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, other.center());
    QCOMPARE(list->currentRow(), 30);
    QVERIFY(!QFile::exists(QStringLiteral("temp1.wmv")));
    waitForCompletion();
}

void MainWindowTest::closingEndsWithoutAnErrorBox_data()
{
    QTest::addColumn<QString>("when");
    QTest::addRow("before any showing") << "before";
    QTest::addRow("during playback") << "playing";
    QTest::addRow("after a showing") << "after";
    QTest::addRow("by Alt+C") << "alt+c";
}

void MainWindowTest::closingEndsWithoutAnErrorBox()
{
    QFETCH(QString, when);
    // Only the "playing" and "after" rows start a showing. "playing" goes on to close half a
    // second into the clip, while "after" first waits for its end.
    if (when != u"before" && when != u"alt+c") {
        m_window.form->Button1->click();
        QTest::qWait(500);
        if (when == u"after")
            waitForCompletion();
    }
    if (when == u"alt+c") {
        m_window.form->activateWindow();
        // Access keys work only in the active window, so the key press has to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(m_window.form.get()));
        QTest::keyClick(m_window.form.get(), Qt::Key_C, Qt::AltModifier);
        // A button's access key clicks it after a short press animation.
        QTRY_VERIFY(!m_window.form->isVisible());
    } else
        m_window.form->BitBtn1->click();
    QVERIFY(!m_window.form->isVisible());
    QVERIFY(!m_window.form->MediaPlayer1->IsOpen());
    // The catalogue counts from 1, so these are its first and last entries; both were set once the
    // window had been painted.
    QVERIFY(!RSKata[1] && !RSKata[71]);
    if (when == u"before" || when == u"alt+c") {
        // The player was never handed the panel.
        QVERIFY(!m_window.form->Panel1->findChild<QWidget *>(QStringLiteral("VideoSurface")));
    }
    // A notification for the playback the close cut short touches only the button and FileCheck.
    QTest::qWait(300);
    // Checked in both directions: a showing leaves its file behind after the close, and without a
    // showing no file appears.
    QVERIFY(QFile::exists(QStringLiteral("temp2.wmv")) == (when != u"before" && when != u"alt+c"));
}

void MainWindowTest::unwritableDirectoryIsReportedAndTheButtonReturns()
{
    SUMIRO_IN_MOUNT_NAMESPACE();
    {
        // The inner block limits the fault to this one click; the directory is writable again when
        // the object is destroyed.
        Faults::UnwritableDirectory unwritable(m_window.dir->path());
        QVERIFY2(unwritable.error().isEmpty(), qPrintable(unwritable.error()));
        m_window.form->Button1->click();
    }
    QCOMPARE(m_window.errors.size(), 2);
    QCOMPARE(m_window.errors[0], u"tst_mainwindow"_qs);
    const QString path = m_window.dir->filePath(QStringLiteral("temp2.wmv"));
    // Only the fixed opening with the full path and the final period are compared, leaving the
    // text between them open.
    QVERIFY2(m_window.errors[1].startsWith(
                 QStringLiteral("ファイル \"%1\" を作成できません。").arg(path)),
             qPrintable(m_window.errors[1]));
    QVERIFY(m_window.errors[1].endsWith(u'.'));
    QVERIFY(m_window.form->Button1->isEnabled());
    // A failed showing does not advance FileCheck, so the retry below writes temp2.wmv again.
    QCOMPARE(FileCheck, 2);
    m_window.errors.clear();

    // Writable again: the next showing works.
    m_window.form->Button1->click();
    QVERIFY(QFile::exists(path));
    waitForCompletion();
    QCOMPARE(FileCheck, 1);
}

// As on a machine whose playback engine is missing or broken: the window works, and a showing
// finds no media device.
void MainWindowTest::missingEngineIsReportedAndTheButtonReturns()
{
    QProcess child;
    child.setWorkingDirectory(m_window.dir->path());
    // Hiding the engine happens in a process of its own, which leaves this one untouched. main
    // handles the switch before Qt Test sees the arguments.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show-without-engine")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u'\n');
    // Looked at before the line count, because a skipping child prints one line instead of three.
    // The prefix is 6 characters long, so mid(6) leaves the reason.
    if (lines[0].startsWith(u"skip: "))
        QSKIP(qPrintable(lines[0].mid(6)));
    QCOMPARE(lines.size(), 3);
    const QStringList box = lines[0].split(u'|');
    QCOMPARE(box.size(), 2);
    QCOMPARE(box[0], u"tst_mainwindow"_qs);
    // The player raises this text without the period; the box shows it with one.
    QCOMPARE(box[1], u"MCI デバイスがありません."_qs);
    QCOMPARE(lines[1], u"1 2 0"_qs); // button back, FileCheck unchanged, nothing open
    QCOMPARE(lines[2], u"closed"_qs);
}

void MainWindowTest::everyPositionIsPickedOverManyStarts()
{
    // 4260 starts over 71 positions give a mean of 60 with a standard deviation of about 7.7. The
    // bounds of 20 and 120 therefore lie about 5 and 8 deviations away, and a uniform pick
    // practically never crosses them.
    constexpr int kStarts = 71 * 60;
    std::array<int, RSMaxNum> counts{};
    for (int i = 0; i < kStarts; ++i) {
        // Calling the creation handler again on the same form repeats the random pick without
        // building thousands of windows.
        m_window.form->FormCreate();
        QCOMPARE(m_window.form->lbKata->selectedItems().size(), 1);
        ++counts[static_cast<std::size_t>(m_window.form->lbKata->currentRow())];
    }
    // Uniform: every position about 60 times; far outside these bounds is a fault, not chance.
    for (std::size_t p = 0; p < counts.size(); ++p)
        QVERIFY2(counts[p] >= 20 && counts[p] <= 120,
                 qPrintable(QStringLiteral("position %1: %2").arg(p).arg(counts[p])));
}

int main(int argc, char *argv[])
{
    // Has to come before the QApplication below, because the child creates its own after hiding
    // the engine.
    if (argc == 2 && qstrcmp(argv[1], "--show-without-engine") == 0)
        return showWithoutTheEngine(argc, argv);
    Faults::RowChild::Start(argc, argv);
    QApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
