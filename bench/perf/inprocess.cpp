#include "inprocess.h"

#include "application.h"
#include "catalogue.h"
#include "child.h"
#include "clock.h"
#include "fmain.h"
#include "mediaplayer.h"
#include "showing.h"
#include "support/processinfo.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace Perf {

namespace {

// Runs the event loop until it is quit or timeoutMs have passed; no polling, which would take a
// core from the program (and CPU time from the idle figure).
void runEventLoop(QEventLoop &loop, int timeoutMs)
{
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until the player's completion notification, which the main window has handled by then.
bool waitForCompletion(TForm1 &form, int timeoutMs)
{
    QEventLoop loop;
    QObject::connect(form.MediaPlayer1, &TMediaPlayer::notified, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    runEventLoop(loop, timeoutMs);
    return form.Button1->isEnabled();
}

// CPU time of the whole process (all its threads) over ms of nothing but the event loop.
double idleCpuMs(int ms)
{
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    QEventLoop loop;
    runEventLoop(loop, ms);
    getrusage(RUSAGE_SELF, &after);
    return (cpuSeconds(after) - cpuSeconds(before)) * 1000;
}

} // namespace

int inProcess(int argc, char *argv[], int showings, int idleMs)
{
    QApplication application(argc, argv);
    int errorBoxes = 0;
    Application::SetErrorPresenter([&](const QString &caption, const QString &text) {
        std::fprintf(stderr, "error box: %s: %s\n", qPrintable(caption), qPrintable(text));
        ++errorBoxes;
    });
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());

    // Opening the catalogue: what it adds to the anonymous (copied) memory.
    const qint64 anonBefore = ProcessInfo::StatusKb("RssAnon");
    OpenClips();
    const qint64 anonAfter = ProcessInfo::StatusKb("RssAnon");
    ReleaseClips();
    std::printf("catalogue-anon-kib: %lld\n", static_cast<long long>(anonAfter - anonBefore));

    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QTest::qWait(kFirstClickAfterMs);

    Showing showing;
    Clock::time_point clickedAt;
    QObject::connect(form.MediaPlayer1, &TMediaPlayer::framePainted, &form, [&](qint64 time) {
        showing.paints.push_back({msSince(clickedAt), time});
    });
    // Connected after the main window's own handler, so this runs once that has handled it.
    QObject::connect(form.MediaPlayer1, &TMediaPlayer::notified, &form,
                     [&] { showing.notifiedMs = msSince(clickedAt); });

    const int rows[] = {kClipKa - 1, 0, 30, 47, 70, 12};
    for (int i = 0; i < showings; ++i) {
        form.lbKata->setCurrentRow(rows[i % std::size(rows)]);
        QTest::qWait(100);
        showing = {};
        ProcessInfo::ResetPeakMemory();
        clickedAt = Clock::now();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        if (!waitForCompletion(form, 20000) || errorBoxes > 0) {
            std::fprintf(stderr, "showing %d did not end\n", i + 1);
            return 1;
        }
        // Frames already queued when the end was notified still get painted.
        QTest::qWait(300);
        printFigures(figures(showing), i == 0);
        std::printf("peak-rss-mib: %.1f\n", double(ProcessInfo::StatusKb("VmHWM")) / 1024.0);
        std::fflush(stdout);
    }
    // Once per run, after the last showing, to keep the run short.
    std::printf("idle-cpu-ms: %.1f\n", idleCpuMs(idleMs));
    form.close();
    return errorBoxes > 0 ? 1 : 0;
}

int writeClip(int clip, const char *file)
{
    OpenClips();
    WriteClip(clip, QString::fromLocal8Bit(file));
    ReleaseClips();
    return 0;
}

} // namespace Perf
