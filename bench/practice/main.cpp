// The practice's speed in the real window on a real X server, the pointer moved through XTest:
// pointer motion to ink painted, along strokes and throughout a long drag without lifting (and
// the memory at its start and end), the check of one stroke, the first press to the clean sheet
// painted, and the end of a showing to the invitation painted (where the stroke data is first
// read). Medians and worst of each, in milliseconds. --quick runs each part briefly, so that a
// broken benchmark shows in the tests' run; --drag SECONDS sets the long drag's length.
#include "application.h"
#include "fmain.h"
#include "kanatable.h"
#include "learnerframe.h"
#include "practice.h"
#include "practiceview.h"
#include "shared/eventwait.h"
#include "shared/figure.h"
#include "shared/paintlog.h"
#include "shared/threadusage.h"
#include "strokechecker.h"
#include "strokedata.h"
#include "support/processinfo.h"
#include "support/tracemaker.h"
#include "support/xtestpointer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// When the view last received a motion, on the log's clock: the time from the pointer's move to
// it is the X server's and the system's, the time after it the program's.
class MotionArrival final : public QObject
{
public:
    MotionArrival(QWidget &view, const PaintLog &log) : m_log(log)
    {
        view.installEventFilter(this);
    }
    double ms = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            ms = m_log.now();
        return QObject::eventFilter(watched, event);
    }

private:
    const PaintLog &m_log;
};

// One motion of the long drag, taken apart: the X server's part (the motion's way to the
// program), the program's (to its paint, the paint) and the flush of the paint to the screen.
struct Motion
{
    double ms;        // pointer moved -> ink on the screen
    double arrivedMs; // pointer moved -> the view received the motion
    double paintedMs; // pointer moved -> the paint ended
    double paintMs;   // the paint itself
    int paintedPixels;
    // The main thread meanwhile: its CPU time (it spins, so all of the time if it is given the
    // CPU), the times it waited (for the X server) and the times the system took the CPU away.
    double cpuMs;
    long waited;
    long preempted;
    double at; // seconds into the drag
};

struct Options
{
    bool quick = false;
    double dragSeconds = 60;
};

Options Parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--quick") {
            options.quick = true;
            options.dragSeconds = 3;
        } else if (arguments[i] == u"--drag" && i + 1 < arguments.size()) {
            options.dragSeconds = arguments[++i].toDouble();
        }
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const Options options = Parse(QCoreApplication::arguments());
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    // An error is printed, never shown in a box that waits for a click.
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
    PaintLog log(*practice.view());
    const auto global = [&](QPointF strokeBox) {
        return form.Panel1->mapToGlobal(Practice::FromStrokeBox(strokeBox).toPoint());
    };
    const int rounds = options.quick ? 2 : 20;

    // The end of a showing: the scene drawn, the strokes read at their first use.
    Figure invitation;
    constexpr int kClip = 6; // カ
    form.lbKata->setCurrentRow(kClip - 1);
    form.Button1->click();
    if (!EventWait::For([&] { return form.Button1->isEnabled(); }, 15000)) {
        std::fprintf(stderr, "the showing did not end\n");
        return 1;
    }
    for (int k = 0; k < rounds; ++k) {
        invitation.add(log.timeToPaint([&] {
            practice.showingStarted();
            practice.showingEnded(kClip + k % 2);
        }));
    }
    practice.showingEnded(kClip);

    // The first press: the clean sheet.
    Figure firstPress;
    const StrokeChecker strokes(StrokeData::Of(kClip));
    for (int k = 0; k < rounds; ++k) {
        practice.showingEnded(kClip);
        pointer.moveTo(global(strokes.line(0).first()));
        EventWait::Ms(20);
        firstPress.add(log.timeToPaint([&] { pointer.setButton(true); }));
        pointer.setButton(false);
        EventWait::Ms(20);
    }

    // The ink behind the pointer, along each stroke of the kana, again and again.
    Figure ink;
    for (int k = 0; k < rounds; ++k) {
        practice.clear();
        for (qsizetype i = 0; i < strokes.strokeCount(); ++i) {
            TraceMaker hand(quint32(k * 10 + i));
            const QPolygonF trace = hand.trace(strokes.line(i));
            pointer.moveTo(global(trace.first()));
            EventWait::Ms(10);
            pointer.setButton(true);
            EventWait::Ms(10);
            QPoint last = global(trace.first());
            for (const QPointF &p : trace) {
                if (global(p) == last)
                    continue;
                last = global(p);
                ink.add(log.timeToPaint([&] { pointer.moveTo(last); }));
            }
            pointer.setButton(false);
            EventWait::Ms(10);
        }
    }

    // A drag that does not lift: a figure of eight in the box, at a quick hand's speed (a motion
    // every 4 ms, as a mouse reports them), for the whole time.
    practice.clear();
    constexpr int kSlices = 6;
    QList<Figure> slices(kSlices);
    Figure drag;
    QList<Motion> motionsTaken;
    MotionArrival arrival(*practice.view(), log);
    const auto eight = [](double seconds) {
        const double a = 2 * std::numbers::pi * seconds;
        return QPointF(54.5 + 40 * std::sin(a / 1.3), 54.5 + 40 * std::sin(a / 1.7 + 0.5));
    };
    pointer.moveTo(global(eight(0)));
    EventWait::Ms(20);
    pointer.setButton(true);
    EventWait::Ms(20);
    const qint64 rssBefore = ProcessInfo::StatusKb("VmRSS");
    QElapsedTimer dragTime;
    dragTime.start();
    QPoint last = global(eight(0));
    qint64 motions = 0;
    const qint64 dragNs = qint64(options.dragSeconds * 1e9);
    for (qint64 next = 0; dragTime.nsecsElapsed() < dragNs; next += 4'000'000) {
        // A motion that comes late is not made up for: the hand is where it is now.
        while (dragTime.nsecsElapsed() < next)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 now = dragTime.nsecsElapsed();
        next = std::max(next, now);
        const QPoint to = global(eight(double(now) / 1e9));
        if (to == last)
            continue;
        last = to;
        const qsizetype paintsBefore = log.paints().size();
        const ThreadUsage usage = ThreadUsage::Now();
        const double movedAt = log.now();
        const double ms = log.timeToPaint([&] { pointer.moveTo(to); });
        const ThreadUsage used = ThreadUsage::Now() - usage;
        Motion motion{};
        motion.ms = ms;
        motion.arrivedMs = arrival.ms >= movedAt ? arrival.ms - movedAt : -1;
        motion.paintedMs = -1;
        motion.at = double(now) / 1e9;
        motion.cpuMs = used.cpuMs;
        motion.waited = used.waited;
        motion.preempted = used.preempted;
        for (qsizetype i = paintsBefore; i < log.paints().size(); ++i) {
            const PaintLog::Paint &paint = log.paints()[i];
            motion.paintedMs = paint.ms - movedAt;
            motion.paintMs += paint.paintMs;
            motion.paintedPixels += paint.area.width() * paint.area.height();
        }
        motionsTaken.append(motion);
        drag.add(ms);
        slices[int(std::min<qint64>(kSlices - 1, now * kSlices / dragNs))].add(ms);
        ++motions;
    }
    const qint64 rssAfter = ProcessInfo::StatusKb("VmRSS");
    Figure release;
    release.add(log.timeToPaint([&] { pointer.setButton(false); }));
    const auto verdict = practice.session()->lastVerdict();

    // The check of one stroke, over every stroke of every kana.
    Figure check;
    for (int n = 1; n <= RSMaxNum; ++n) {
        const StrokeChecker checker(StrokeData::Of(n));
        for (qsizetype i = 0; i < checker.strokeCount(); ++i) {
            TraceMaker hand(quint32(n * 100 + i));
            const QPolygonF trace = hand.trace(checker.line(i));
            // The worst case too: a stroke matching nothing is checked against every later one.
            for (const qsizetype due : {i, qsizetype(0)}) {
                QElapsedTimer t;
                t.start();
                const auto result = checker.check(trace, due);
                check.values.append(double(t.nsecsElapsed()) / 1e6);
                Q_UNUSED(result);
            }
        }
    }

    // The same written from memory: the first stroke compared as if it lay in each model stroke's
    // place, the later ones in the frame of those before.
    Figure fromMemory;
    for (int n = 1; n <= RSMaxNum; ++n) {
        const StrokeChecker checker(StrokeData::Of(n));
        LearnerFrame frame(LearnerFrame::Placement::Anywhere);
        for (qsizetype i = 0; i < checker.strokeCount(); ++i) {
            const QPolygonF trace = TraceMaker(quint32(n * 100 + i)).trace(checker.line(i));
            QElapsedTimer t;
            t.start();
            const auto result = checker.check(trace, i, frame);
            fromMemory.values.append(double(t.nsecsElapsed()) / 1e6);
            frame.add(trace, checker.line(i));
            Q_UNUSED(result);
        }
    }

    std::printf("Practice benchmark (katakana edition, Xvfb, pointer through XTest%s)\n",
                options.quick ? ", quick" : "");
    ink.print("pointer motion -> ink painted", "ms", "median <= 4, worst <= 16");
    std::printf("a drag of %.0f s without lifting: %lld motions\n", options.dragSeconds,
                qlonglong(motions));
    drag.print("  pointer motion -> ink painted", "ms", "median <= 4, worst <= 16");
    for (int s = 0; s < kSlices; ++s) {
        const QByteArray name = QStringLiteral("    %1-%2 s")
                                    .arg(options.dragSeconds * s / kSlices, 0, 'g', 3)
                                    .arg(options.dragSeconds * (s + 1) / kSlices, 0, 'g', 3)
                                    .toUtf8();
        slices[s].print(name.constData(), "ms", "the same throughout");
    }
    // What the slowest motions were: the X server's part, the program's, the flush.
    std::sort(motionsTaken.begin(), motionsTaken.end(),
              [](const Motion &a, const Motion &b) { return a.ms > b.ms; });
    std::printf("  the slowest motions, ms: on the screen (the motion arrived; painted; the paint "
                "took; pixels painted; at s; main thread's CPU ms, waits, preemptions)\n");
    for (qsizetype i = 0; i < std::min<qsizetype>(10, motionsTaken.size()); ++i) {
        const Motion &m = motionsTaken[i];
        std::printf("    %7.2f  (%7.2f; %7.2f; %6.2f; %d; %.1f; %.2f, %ld, %ld)\n", m.ms,
                    m.arrivedMs, m.paintedMs, m.paintMs, m.paintedPixels, m.at, m.cpuMs, m.waited,
                    m.preempted);
    }
    std::printf("%-40s start %8lld  end %8lld kB  (goal: flat)\n", "  memory (VmRSS)",
                qlonglong(rssBefore), qlonglong(rssAfter));
    release.print("  release -> refusal painted", "ms", "none");
    check.print("checking one stroke", "ms", "<= 1");
    fromMemory.print("checking one stroke from memory", "ms", "<= 1");
    firstPress.print("first press -> clean sheet painted", "ms", "<= 16");
    invitation.print("showing's end -> invitation painted", "ms",
                     "none; the stroke data is read here, not at start");
    form.close();
    // The drag is far longer than any stroke: it must have been refused, and painted throughout.
    if (verdict != StrokeChecker::Verdict::NoMatch) {
        std::fprintf(stderr, "the drag without lifting was not refused as no stroke\n");
        return 1;
    }
    if (ink.values.isEmpty() || drag.values.isEmpty() || release.values.isEmpty()) {
        std::fprintf(stderr, "the ink was never painted\n");
        return 1;
    }
    return 0;
}
