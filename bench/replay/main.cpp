// The replay's speed in the real window on a real X server, its controls pressed through XTest:
// a press on a control to its first new picture painted, each frame of a replay painted against
// the moment it is due, a slow replay's length, and the CPU time of a replay against a showing of
// the same clip. With --quick, one of each, for the test command.
#include "application.h"
#include "fmain.h"
#include "practice.h"
#include "practiceview.h"
#include "replay.h"
#include "replaycontrols.h"
#include "replaypanel.h"
#include "support/xtestpointer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The time of each paint of the view, and the frame its layer showed.
class PaintLog final : public QObject
{
public:
    PaintLog(const Replay &replay, const PracticeView &view) : m_replay(replay), m_view(view)
    {
        m_clock.start();
    }

    struct Paint
    {
        double ms;
        int frame;
        qint64 layer;
    };
    QList<Paint> paints;
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const bool painted = QObject::eventFilter(watched, event);
            paints.append({now(), m_replay.frame(), m_view.layer().cacheKey()});
            return painted;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const Replay &m_replay;
    const PracticeView &m_view;
    QElapsedTimer m_clock;
};

struct Figure
{
    QList<double> values;
    double median() const { return at(0.5); }
    double at(double share) const
    {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.isEmpty() ? 0 : sorted[qsizetype(share * double(sorted.size() - 1))];
    }
    void print(const char *name, const char *unit, const char *goal) const
    {
        std::printf("%-44s median %8.3f  worst %8.3f %s  (%lld samples; goal: %s)\n", name,
                    median(), at(1), unit, qlonglong(values.size()), goal);
    }
};

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 1 : 5;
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
    PaintLog log(replay, *practice.view());
    practice.view()->installEventFilter(&log);

    const auto click = [&](QPushButton *button) {
        pointer.moveTo(button->mapToGlobal(button->rect().center()));
        QTest::qWait(30);
        pointer.setButton(true);
        QTest::qWait(30);
        pointer.setButton(false);
    };
    // From the button's release, which presses it, to the next paint of the view.
    const auto pressToPaint = [&](QPushButton *button) {
        pointer.moveTo(button->mapToGlobal(button->rect().center()));
        QTest::qWait(30);
        pointer.setButton(true);
        QTest::qWait(30);
        // The first paint with another layer: the view also paints under the button itself.
        const qint64 shown = practice.view()->layer().cacheKey();
        const qsizetype before = log.paints.size();
        const double released = log.now();
        pointer.setButton(false);
        const auto newPicture = [&] {
            for (qsizetype i = before; i < log.paints.size(); ++i)
                if (log.paints[i].layer != shown)
                    return log.paints[i].ms - released;
            return -1.0;
        };
        while (newPicture() < 0 && log.now() - released < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return newPicture() < 0 ? 1000.0 : newPicture();
    };
    const auto waitWhile = [&](auto condition, int timeoutMs) {
        return QTest::qWaitFor([&] { return !condition(); }, timeoutMs);
    };

    constexpr int kClip = 6; // カ
    form.lbKata->setCurrentRow(kClip - 1);
    // A showing, CPU time from the press to the completion.
    Figure showingCpu;
    Figure showingMs;
    for (int k = 0; k < rounds; ++k) {
        const double cpu = CpuSeconds();
        const double start = log.now();
        click(form.Button1);
        // The press comes through the X server: the showing starts, then ends.
        waitWhile([&] { return form.Button1->isEnabled(); }, 2000);
        if (!waitWhile([&] { return !form.Button1->isEnabled(); }, 15000)) {
            std::fprintf(stderr, "the showing did not end\n");
            return 1;
        }
        showingCpu.values.append((CpuSeconds() - cpu) * 1000);
        showingMs.values.append(log.now() - start);
        QTest::qWait(300);
    }

    Figure pressMs;
    Figure lateMs;
    Figure replayCpu;
    Figure normalSeconds;
    Figure slowSeconds;
    int missed = 0;
    for (int k = 0; k < rounds; ++k) {
        for (const Replay::Speed speed : {Replay::Speed::Normal, Replay::Speed::Slow}) {
            QPushButton *button =
                speed == Replay::Speed::Slow ? controls.slowButton() : controls.replayButton();
            const double cpu = CpuSeconds();
            const qsizetype first = log.paints.size();
            const double start = log.now();
            pressMs.values.append(pressToPaint(button));
            waitWhile([&] { return !replay.animating(); }, 2000);
            if (!waitWhile([&] { return replay.animating(); }, 15000))
                return 1;
            const double end = log.now();
            if (speed == Replay::Speed::Normal)
                replayCpu.values.append((CpuSeconds() - cpu) * 1000);
            (speed == Replay::Speed::Slow ? slowSeconds : normalSeconds)
                .values.append((end - start) / 1000);
            // Each frame's first paint against when it was due, from frame 0's first paint (the
            // view also paints under a button that is pressed or hovered).
            const double frameMs = Replay::FrameMs(speed);
            double zero = -1;
            int lastFrame = -1;
            int painted = 0;
            for (qsizetype i = first; i < log.paints.size(); ++i) {
                const auto &p = log.paints[i];
                if (zero < 0 && p.frame != 0)
                    continue;
                if (zero < 0)
                    zero = p.ms;
                if (p.frame <= lastFrame)
                    continue;
                lastFrame = p.frame;
                ++painted;
                lateMs.values.append(p.ms - (zero + p.frame * frameMs));
            }
            missed += Timeline::kFrameCount - painted;
            QTest::qWait(300);
        }
        // Pause, go on, back, forward: each press to its picture.
        click(controls.replayButton());
        QTest::qWait(1500);
        // A pause holds the picture (only the button's label changes); going on draws anew.
        click(controls.pauseButton());
        QTest::qWait(200);
        pressMs.values.append(pressToPaint(controls.pauseButton()));
        QTest::qWait(200);
        pressMs.values.append(pressToPaint(controls.backButton()));
        QTest::qWait(200);
        pressMs.values.append(pressToPaint(controls.forwardButton()));
        waitWhile([&] { return !replay.animating(); }, 2000);
        waitWhile([&] { return replay.animating(); }, 5000);
        pressMs.values.append(pressToPaint(controls.backButton()));
        QTest::qWait(200);
    }

    // Nothing runs after a replay: the CPU of a quiet second.
    click(controls.replayButton());
    waitWhile([&] { return !replay.animating(); }, 2000);
    waitWhile([&] { return replay.animating(); }, 15000);
    QTest::qWait(300);
    const double idleCpu = CpuSeconds();
    QTest::qWait(quick ? 1000 : 5000);
    const double idleMs = (CpuSeconds() - idleCpu) * 1000 / (quick ? 1 : 5);

    std::printf("Replay benchmark (katakana edition, カ, Xvfb, controls pressed through XTest)\n");
    pressMs.print("press on a control -> its first picture", "ms", "<= 16");
    lateMs.print("a replay's frame painted after it was due", "ms", "none > 20");
    std::printf("%-44s %d of %lld\n", "a replay's frames never painted", missed,
                qlonglong(rounds * 2 * Timeline::kFrameCount));
    normalSeconds.print("a replay, press to its end", "s", "5.0");
    slowSeconds.print("a slow replay, press to its end", "s", "10.0 +- 0.1");
    showingMs.print("a showing, press to its completion", "ms", "as before");
    showingCpu.print("CPU of a showing", "ms", "as before");
    replayCpu.print("CPU of a replay of the same clip", "ms", "<= 1.2 x a showing's");
    std::printf("%-44s %8.3f\n", "replay CPU / showing CPU (medians)",
                replayCpu.median() / showingCpu.median());
    std::printf("%-44s %8.3f ms a second\n", "CPU after a replay, idle", idleMs);
    form.close();
    return 0;
}
