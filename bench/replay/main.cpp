// The replay's speed in the real window on a real X server, its controls pressed through XTest:
// a press on a control to its first new picture painted, each frame of a replay painted against
// the moment it is due beside a showing's frames measured the same way, a slow replay's length,
// and the CPU time of a replay against a showing of the same clip, the two taken in turn so that
// the machine's noise moves both alike. Each late frame is taken apart: when its timer fired, what
// the main thread was doing when it was due, its paint, and what the system did meanwhile; a plain
// timer on a thread of its own that does nothing else is the machine's part alone, beside it.
// With --quick, one of each, for the test command.
#include "application.h"
#include "clipscene.h"
#include "fmain.h"
#include "mediaplayer.h"
#include "practice.h"
#include "practiceview.h"
#include "replay.h"
#include "replaycontrols.h"
#include "replaypanel.h"
#include "shared/eventwait.h"
#include "shared/figure.h"
#include "shared/paintlog.h"
#include "shared/threadusage.h"
#include "support/xtestpointer.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace {

double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Each frame's first paint against when it was due: frame 0's first paint and the frame's time
// in the clip. A repaint of the same frame is no new frame.
void AddLateness(Figure &late, const std::map<qint64, double> &firstPaints, double frameMs)
{
    const auto zero = firstPaints.find(0);
    if (zero == firstPaints.end())
        return;
    for (const auto &[frame, ms] : firstPaints)
        late.add(std::max(0.0, ms - zero->second - double(frame) * frameMs));
}

// Every event the main thread's loop delivers, from its start to its end on the log's clock: what
// ran when a frame was due.
class TimedApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    struct Delivery
    {
        double start;
        double end;
        int type;
        const char *receiver; // its class
        ThreadUsage atStart;
    };
    QList<Delivery> deliveries;
    const PaintLog *clock = nullptr;
    // The delivery under way at the outermost level, or a negative start.
    double currentStart = -1;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Only the main thread's: the plain timer's thread delivers its own.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (!clock || m_depth > 0) {
            ++m_depth;
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const ThreadUsage usage = ThreadUsage::Now();
        const double start = clock->now();
        const int type = event->type();
        const char *name = receiver->metaObject()->className();
        currentStart = start;
        currentUsage = usage;
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        currentStart = -1;
        deliveries.append({start, clock->now(), type, name, usage});
        return handled;
    }
    ThreadUsage currentUsage;

    // What ran within [from, to) but the delivery that began at `except`: all of it in ms, and
    // the longest.
    struct Busy
    {
        double ms = 0;
        std::optional<Delivery> longest;
        double longestMs = 0;
    };
    Busy busy(double from, double to, double except) const
    {
        Busy busy;
        for (const Delivery &d : deliveries) {
            const double overlap = std::min(d.end, to) - std::max(d.start, from);
            if (d.start == except || overlap <= 0)
                continue;
            busy.ms += overlap;
            if (overlap > busy.longestMs) {
                busy.longestMs = overlap;
                busy.longest = d;
            }
        }
        return busy;
    }

private:
    int m_depth = 0;
};

// A timer that does nothing but fire, on a thread of its own, at the replay's frame rate: how late
// the system wakes a thread that is free when its time comes.
class PlainTimer final : public QObject
{
public:
    explicit PlainTimer(double intervalMs) : m_intervalMs(intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &PlainTimer::fired);
    }
    void start()
    {
        m_clock.start();
        m_next = 0;
        fired();
    }
    void stop() { m_timer.stop(); }
    QList<double> late; // read once the thread has quit
    // Its thread's CPU time, which the figures of the program's own leave out.
    double cpuMs() const { return m_cpuMs.load(); }

private:
    void fired()
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        if (m_next > 0)
            late.append(std::max(0.0, now - m_next));
        // As the replay times its frames: the next due time on the clock, not an interval.
        m_next = (std::floor(now / m_intervalMs) + 1) * m_intervalMs;
        m_timer.start(std::max(0, int(std::ceil(m_next - now))));
        m_cpuMs.store(ThreadUsage::Now().cpuMs);
    }

    double m_intervalMs;
    double m_next = 0;
    QElapsedTimer m_clock;
    QTimer m_timer{this}; // a child, so that it moves to the thread too
    std::atomic<double> m_cpuMs = 0;
};

// One frame of a replay taken apart, on the log's clock.
struct FrameTimes
{
    qint64 frame;
    double late;                 // its first paint after it was due, as the figure counts it
    double due;                  // the replay's clock start and the frame's time in the clip
    double fired;                // its timer's event began
    double painted;              // its paint ended
    double paintMs;              // the paint itself
    double shown;                // the replay had drawn it and flushed its paint
    ThreadUsage used;            // the main thread since the frame before was shown
    ThreadUsage work;            // the main thread from fired to shown
    TimedApplication::Busy busy; // what ran between due and fired
};

} // namespace

int main(int argc, char *argv[])
{
    TimedApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 1 : 7;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Application::SetErrorPresenter([](const QString &caption, const QString &text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    });
    XTestPointer pointer;
    if (!pointer.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(pointer.error()));
        return 1;
    }
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    Practice &practice = form.practice();
    ReplayPanel &panel = *practice.replay();
    Replay &replay = panel.replay();
    ReplayControls &controls = *panel.controls();
    PracticeView &view = *practice.view();
    // The view also paints under a button that is pressed or hovered: a new picture is a new
    // layer.
    PaintLog log(
        view, [&] { return view.layer().cacheKey(); }, [&] { return qint64(replay.frame()); });
    // The showing's frames, on the same clock.
    std::map<qint64, double> showingPaints;
    QObject::connect(form.MediaPlayer1, &TMediaPlayer::framePainted, &app,
                     [&](qint64 frameTime) { showingPaints.emplace(frameTime, log.now()); });
    app.clock = &log;
    // Each frame the replay has drawn and flushed (these run after the panel's own), and when its
    // clock started: once the run's first frame is drawn and its phase told.
    struct Shown
    {
        double at;
        double fired;
        ThreadUsage used;
        ThreadUsage work;
    };
    std::map<qint64, Shown> shownFrames;
    double clockStart = 0;
    ThreadUsage usage = ThreadUsage::Now();
    QObject::connect(&replay, &Replay::frameChanged, &app, [&](int frame) {
        const ThreadUsage now = ThreadUsage::Now();
        shownFrames.emplace(
            frame, Shown{log.now(), app.currentStart, now - usage, now - app.currentUsage});
        usage = now;
    });
    QObject::connect(&replay, &Replay::phaseChanged, &app, [&] {
        if (replay.animating() && replay.frame() == 0)
            clockStart = log.now();
    });
    // The machine's part, from the first showing to the end.
    QThread plainThread;
    PlainTimer plain(Replay::FrameMs(Replay::Speed::Normal));
    plain.moveToThread(&plainThread);
    plainThread.start();
    QMetaObject::invokeMethod(&plain, &PlainTimer::start);
    // The process's CPU time but the plain timer's.
    const auto programCpuMs = [&] { return CpuMs() - plain.cpuMs(); };

    const auto moveOnto = [&](QPushButton *button) {
        pointer.moveTo(button->mapToGlobal(button->rect().center()));
        EventWait::Ms(30);
        pointer.setButton(true);
        EventWait::Ms(30);
    };
    const auto click = [&](QPushButton *button) {
        moveOnto(button);
        pointer.setButton(false);
    };
    // From the button's release, which presses it, to its first new picture on the screen, and
    // the X server's part: the release's way to the program.
    Figure pressMs;
    struct Press
    {
        double ms;
        double arrivedMs;
        QString button;
        ThreadUsage used; // the main thread meanwhile
    };
    QList<Press> presses;
    const auto press = [&](QPushButton *button) {
        moveOnto(button);
        const qsizetype delivered = app.deliveries.size();
        const double start = log.now();
        const ThreadUsage before = ThreadUsage::Now();
        const double ms =
            log.timeToPaint([&] { pointer.setButton(false); }, PaintLog::Until::NewPicture, 1000);
        const ThreadUsage used = ThreadUsage::Now() - before;
        pressMs.add(ms);
        double arrived = -1;
        for (qsizetype i = delivered; i < app.deliveries.size() && arrived < 0; ++i)
            if (app.deliveries[i].type == QEvent::MouseButtonRelease)
                arrived = app.deliveries[i].start - start;
        presses.append({ms, arrived, button->accessibleName(), used});
    };
    const auto waitWhile = [&](auto condition, int timeoutMs) {
        return EventWait::For([&] { return !condition(); }, timeoutMs);
    };

    constexpr int kClip = 6; // カ
    form.lbKata->setCurrentRow(kClip - 1);
    Figure showingCpu;
    Figure replayCpu;
    Figure ratio;
    Figure showingLate;
    Figure lateMs;
    Figure normalSeconds;
    Figure slowSeconds;
    int missed = 0;
    QList<FrameTimes> frameTimes;
    // A replay's frames: the first paint of each, from frame 0's on (before it, the view paints
    // the last picture again under the button pressed).
    const auto replayFrames = [&](qsizetype first) {
        std::map<qint64, double> paints;
        for (qsizetype i = first; i < log.paints().size(); ++i) {
            const PaintLog::Paint &paint = log.paints()[i];
            if ((paints.empty() && paint.mark != 0) ||
                (!paints.empty() && paint.mark <= paints.rbegin()->first))
                continue;
            paints.emplace(paint.mark, paint.ms);
        }
        return paints;
    };
    // Only a frame that differs from the one before is painted: the others are on the screen.
    const ClipScene scene = ClipScene::forClip(kClip);
    QList<int> changing = {0};
    for (int frame = 1; frame < Timeline::kFrameCount; ++frame)
        if (!scene.changed(frame - 1, frame).isEmpty())
            changing.append(frame);
    for (int k = 0; k < rounds; ++k) {
        // A showing, CPU time from the press to the completion.
        double cpu = programCpuMs();
        showingPaints.clear();
        click(form.Button1);
        // The press comes through the X server: the showing starts, then ends.
        waitWhile([&] { return form.Button1->isEnabled(); }, 2000);
        if (!waitWhile([&] { return !form.Button1->isEnabled(); }, 15000)) {
            std::fprintf(stderr, "the showing did not end\n");
            return 1;
        }
        const double showing = programCpuMs() - cpu;
        showingCpu.add(showing);
        AddLateness(showingLate, showingPaints, 0.001); // its times are in microseconds
        EventWait::Ms(300);

        // A replay of the same clip at each speed, press to its end.
        for (const Replay::Speed speed : {Replay::Speed::Normal, Replay::Speed::Slow}) {
            cpu = programCpuMs();
            const qsizetype first = log.paints().size();
            const double start = log.now();
            shownFrames.clear();
            app.deliveries.clear();
            press(speed == Replay::Speed::Slow ? controls.slowButton() : controls.replayButton());
            waitWhile([&] { return !replay.animating(); }, 2000);
            if (!waitWhile([&] { return replay.animating(); }, 15000))
                return 1;
            const double seconds = (log.now() - start) / 1000;
            if (speed == Replay::Speed::Normal) {
                replayCpu.add(programCpuMs() - cpu);
                ratio.add((programCpuMs() - cpu) / showing);
                normalSeconds.add(seconds);
            } else {
                slowSeconds.add(seconds);
            }
            std::map<qint64, double> frames = replayFrames(first);
            for (const int frame : changing)
                missed += !frames.contains(frame);
            // A frame like the one before is on the screen already: its first paint is a later
            // one (the last frame's, the invitation's at the replay's end), no late frame.
            std::erase_if(frames,
                          [&](const auto &paint) { return !changing.contains(int(paint.first)); });
            AddLateness(lateMs, frames, Replay::FrameMs(speed));
            for (const auto &[frame, paintedMs] : frames) {
                const auto shown = shownFrames.find(frame);
                if (frame == 0 || shown == shownFrames.end())
                    continue;
                FrameTimes t{};
                t.frame = frame;
                t.late =
                    paintedMs - frames.begin()->second - double(frame) * Replay::FrameMs(speed);
                t.due = clockStart + double(frame) * Replay::FrameMs(speed);
                t.fired = shown->second.fired;
                t.painted = paintedMs;
                for (qsizetype i = first; i < log.paints().size(); ++i)
                    if (log.paints()[i].ms == paintedMs)
                        t.paintMs = log.paints()[i].paintMs;
                t.shown = shown->second.at;
                t.used = shown->second.used;
                t.work = shown->second.work;
                t.busy = app.busy(t.due, t.fired, t.fired);
                frameTimes.append(t);
            }
            EventWait::Ms(300);
        }
        // Pause, go on, back, forward: each press to its picture.
        click(controls.replayButton());
        EventWait::Ms(1500);
        // A pause holds the picture (only the button's label changes); going on draws anew.
        click(controls.pauseButton());
        EventWait::Ms(200);
        press(controls.pauseButton());
        EventWait::Ms(200);
        press(controls.backButton());
        EventWait::Ms(200);
        press(controls.forwardButton());
        waitWhile([&] { return !replay.animating(); }, 2000);
        waitWhile([&] { return replay.animating(); }, 5000);
        press(controls.backButton());
        EventWait::Ms(200);
    }

    // Nothing runs after a replay: the CPU of a quiet second.
    click(controls.replayButton());
    waitWhile([&] { return !replay.animating(); }, 2000);
    waitWhile([&] { return replay.animating(); }, 15000);
    EventWait::Ms(300);
    const double idleCpu = programCpuMs();
    EventWait::Ms(quick ? 1000 : 5000);
    const double idleMs = (programCpuMs() - idleCpu) / (quick ? 1 : 5);
    QMetaObject::invokeMethod(&plain, &PlainTimer::stop, Qt::BlockingQueuedConnection);
    plainThread.quit();
    plainThread.wait();
    Figure plainLate;
    for (const double late : std::as_const(plain.late))
        plainLate.add(late);

    std::printf("Replay benchmark (katakana edition, カ, Xvfb, controls pressed through XTest%s)\n",
                quick ? ", quick" : "");
    pressMs.print("press on a control -> its first picture", "ms", "<= 16");
    lateMs.print("a replay's frame painted after it was due", "ms", "none > 20");
    showingLate.print("a showing's frame painted after it was due", "ms", "the same measure");
    plainLate.print("a plain timer on a free thread, fired late", "ms", "the machine's part");
    // Where the latest frames' time went: the timer's wake-up (the thread asleep when the frame
    // was due: the system's) or what the main thread was doing instead (the program's), then the
    // paint; and what the system did to the thread since the frame before.
    std::sort(frameTimes.begin(), frameTimes.end(),
              [](const FrameTimes &a, const FrameTimes &b) { return a.late > b.late; });
    Figure firedLate;
    Figure firedToShown;
    int busyAtDue = 0;
    int over = 0;
    for (const FrameTimes &t : std::as_const(frameTimes)) {
        firedLate.add(std::max(0.0, t.fired - t.due));
        firedToShown.add(t.shown - t.fired);
        if (t.late > 5) {
            ++over;
            busyAtDue += t.busy.ms > 1;
        }
    }
    firedLate.print("  its timer fired after it was due", "ms", "");
    firedToShown.print("  its timer fired -> drawn, painted, flushed", "ms", "");
    std::printf("  frames more than 5 ms late: %d, of which the main thread was busy (> 1 ms) when "
                "they were due: %d\n",
                over, busyAtDue);
    std::printf("  the latest frames, ms: late (frame; timer fired after due: of it the main "
                "thread busy, the longest event; fired -> painted; the paint; painted -> flushed; "
                "fired -> flushed: CPU ms, waits, preemptions; since the frame before: CPU ms, "
                "waits, preemptions)\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(10, frameTimes.size()); ++i) {
        const FrameTimes &t = frameTimes[i];
        const QByteArray longest = t.busy.longest
                                       ? QStringLiteral("%1 %2 (event %3)")
                                             .arg(QString::fromLatin1(t.busy.longest->receiver))
                                             .arg(t.busy.longestMs, 0, 'f', 2)
                                             .arg(t.busy.longest->type)
                                             .toUtf8()
                                       : QByteArray("none");
        std::printf("    %7.2f  (%lld; %6.2f: %.2f, %s; %6.2f; %6.2f; %6.2f; %.2f, %ld, %ld; %.2f, "
                    "%ld, %ld)\n",
                    t.late, t.frame, t.fired - t.due, t.busy.ms, longest.constData(),
                    t.painted - t.fired, t.paintMs, t.shown - t.painted, t.work.cpuMs,
                    t.work.waited, t.work.preempted, t.used.cpuMs, t.used.waited, t.used.preempted);
    }
    std::sort(presses.begin(), presses.end(),
              [](const Press &a, const Press &b) { return a.ms > b.ms; });
    std::printf("  the slowest presses, ms: on the screen (the release arrived; the button; the "
                "main thread meanwhile: CPU ms, waits, preemptions)\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(5, presses.size()); ++i) {
        const Press &p = presses[i];
        std::printf("    %7.2f  (%7.2f; %s; %.2f, %ld, %ld)\n", p.ms, p.arrivedMs,
                    qPrintable(p.button), p.used.cpuMs, p.used.waited, p.used.preempted);
    }
    std::printf("%-44s %d of %d\n", "a replay's new pictures never painted", missed,
                rounds * 2 * int(changing.size()));
    normalSeconds.print("a replay, press to its end", "s", "5.0");
    slowSeconds.print("a slow replay, press to its end", "s", "10.0 +- 0.1");
    showingCpu.print("CPU of a showing", "ms", "as before");
    replayCpu.print("CPU of a replay of the same clip", "ms", "<= 1.2 x a showing's");
    ratio.print("replay CPU / showing CPU, each pair", "x", "<= 1.2");
    std::printf("%-44s %8.3f ms a second\n", "CPU after a replay, idle", idleMs);
    form.close();
    return pressMs.values.isEmpty() || lateMs.values.isEmpty() ? 1 : 0;
}
