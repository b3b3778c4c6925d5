// The practice's speed in the real window on a real X server, the pointer moved through XTest:
// pointer motion to ink painted, the check of one stroke, the first press to the clean sheet
// painted, and the end of a showing to the invitation painted (where the stroke data is first
// read). Medians and worst of each, in milliseconds.
#include "application.h"
#include "fmain.h"
#include "kanatable.h"
#include "practice.h"
#include "practiceview.h"
#include "strokechecker.h"
#include "strokedata.h"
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
#include <cstdio>
#include <functional>

namespace {

// Counts the view's paints: a paint event seen here has been painted once its delivery returns.
class PaintCounter final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Figure
{
    QList<double> ms;
    void print(const char *name, const QString &goal) const
    {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double share) {
            return sorted.isEmpty() ? 0 : sorted[qsizetype(share * double(sorted.size() - 1))];
        };
        std::printf("%-38s median %7.3f  p99 %7.3f  worst %7.3f ms  (%lld samples; goal: %s)\n",
                    name, at(0.5), at(0.99), at(1), qlonglong(sorted.size()), qPrintable(goal));
    }
};

// Spins the event loop until the view has painted again; the time it took, or -1.
double UntilPainted(const PaintCounter &counter, const QElapsedTimer &since, int timeoutMs = 500)
{
    const int before = counter.paints;
    while (counter.paints == before) {
        if (since.elapsed() > timeoutMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return double(since.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
    PaintCounter counter;
    practice.view()->installEventFilter(&counter);
    const auto global = [&](QPointF strokeBox) {
        return form.Panel1->mapToGlobal(Practice::FromStrokeBox(strokeBox).toPoint());
    };

    // The end of a showing: the scene drawn, the strokes read at their first use.
    Figure invitation;
    constexpr int kClip = 6; // カ
    form.lbKata->setCurrentRow(kClip - 1);
    form.Button1->click();
    if (!QTest::qWaitFor([&] { return form.Button1->isEnabled(); }, 15000)) {
        std::fprintf(stderr, "the showing did not end\n");
        return 1;
    }
    for (int k = 0; k < 20; ++k) {
        QElapsedTimer t;
        t.start();
        practice.showingStarted();
        practice.showingEnded(kClip + k % 2);
        invitation.ms.append(UntilPainted(counter, t));
    }
    practice.showingEnded(kClip);

    // The first press: the clean sheet.
    Figure firstPress;
    const StrokeChecker strokes(StrokeData::Of(kClip));
    for (int k = 0; k < 30; ++k) {
        practice.showingEnded(kClip);
        pointer.moveTo(global(strokes.line(0).first()));
        QTest::qWait(20);
        QElapsedTimer t;
        t.start();
        pointer.setButton(true);
        firstPress.ms.append(UntilPainted(counter, t));
        pointer.setButton(false);
        QTest::qWait(20);
    }

    // The ink behind the pointer, along each stroke of the kana, again and again.
    Figure ink;
    for (int k = 0; k < 20; ++k) {
        practice.clear();
        for (qsizetype i = 0; i < strokes.strokeCount(); ++i) {
            TraceMaker hand(quint32(k * 10 + i));
            const QPolygonF trace = hand.trace(strokes.line(i));
            pointer.moveTo(global(trace.first()));
            QTest::qWait(10);
            pointer.setButton(true);
            QTest::qWait(10);
            QPoint last = global(trace.first());
            for (const QPointF &p : trace) {
                if (global(p) == last)
                    continue;
                last = global(p);
                QElapsedTimer t;
                t.start();
                pointer.moveTo(last);
                if (const double ms = UntilPainted(counter, t); ms >= 0)
                    ink.ms.append(ms);
            }
            pointer.setButton(false);
            QTest::qWait(10);
        }
    }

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
                const auto verdict = checker.check(trace, due);
                check.ms.append(double(t.nsecsElapsed()) / 1e6);
                Q_UNUSED(verdict);
            }
        }
    }

    std::printf("Practice benchmark (katakana edition, Xvfb, pointer through XTest)\n");
    ink.print("pointer motion -> ink painted", u"median <= 8, worst <= 16"_qs);
    check.print("checking one stroke", u"<= 1"_qs);
    firstPress.print("first press -> clean sheet painted", u"<= 16"_qs);
    invitation.print("showing's end -> invitation painted",
                     u"none; the stroke data is read here, not at start"_qs);
    form.close();
    return 0;
}
