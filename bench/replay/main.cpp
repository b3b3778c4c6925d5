// The replay's speed in the real window on a real X server, its controls pressed through XTest:
// a press on a control to its first new picture painted, each frame of a replay painted against
// the moment it is due beside a showing's frames measured the same way, a slow replay's length,
// and the CPU time of a replay against a showing of the same clip, the two taken in turn so that
// the machine's noise moves both alike. With --quick, one of each, for the test command.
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
#include "support/xtestpointer.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>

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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
    // From the button's release, which presses it, to its first new picture on the screen.
    Figure pressMs;
    const auto press = [&](QPushButton *button) {
        moveOnto(button);
        pressMs.add(
            log.timeToPaint([&] { pointer.setButton(false); }, PaintLog::Until::NewPicture, 1000));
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
        double cpu = CpuMs();
        showingPaints.clear();
        click(form.Button1);
        // The press comes through the X server: the showing starts, then ends.
        waitWhile([&] { return form.Button1->isEnabled(); }, 2000);
        if (!waitWhile([&] { return !form.Button1->isEnabled(); }, 15000)) {
            std::fprintf(stderr, "the showing did not end\n");
            return 1;
        }
        const double showing = CpuMs() - cpu;
        showingCpu.add(showing);
        AddLateness(showingLate, showingPaints, 0.001); // its times are in microseconds
        EventWait::Ms(300);

        // A replay of the same clip at each speed, press to its end.
        for (const Replay::Speed speed : {Replay::Speed::Normal, Replay::Speed::Slow}) {
            cpu = CpuMs();
            const qsizetype first = log.paints().size();
            const double start = log.now();
            press(speed == Replay::Speed::Slow ? controls.slowButton() : controls.replayButton());
            waitWhile([&] { return !replay.animating(); }, 2000);
            if (!waitWhile([&] { return replay.animating(); }, 15000))
                return 1;
            const double seconds = (log.now() - start) / 1000;
            if (speed == Replay::Speed::Normal) {
                replayCpu.add(CpuMs() - cpu);
                ratio.add((CpuMs() - cpu) / showing);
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
    const double idleCpu = CpuMs();
    EventWait::Ms(quick ? 1000 : 5000);
    const double idleMs = (CpuMs() - idleCpu) / (quick ? 1 : 5);

    std::printf("Replay benchmark (katakana edition, カ, Xvfb, controls pressed through XTest%s)\n",
                quick ? ", quick" : "");
    pressMs.print("press on a control -> its first picture", "ms", "<= 16");
    lateMs.print("a replay's frame painted after it was due", "ms", "none > 20");
    showingLate.print("a showing's frame painted after it was due", "ms", "the same measure");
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
