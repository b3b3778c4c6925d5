/*
 * Runs one program per call and returns its figures, or none when the run did not go as planned.
 * The two runs that look at the window first wait for the previous one to vanish, then spawn,
 * watch the pixels and reap the child on each path.
 */
#include "programruns.h"

#include "inprocess.h"
#include "probes.h"
#include "windowlayout.h"

#include <QTemporaryDir>

#include <csignal>

namespace Perf {

std::optional<double> startOnce(const Screen &s, const std::string &program)
{
    const Window w(s);
    // A window left from the last run would pass for this one's first paint.
    waitGone(s, w);
    QTemporaryDir scratch;
    Child child = spawn({program}, scratch.path().toStdString(), false, true);
    const auto ms = startToFirstPaint(s, w, child);
    kill(child.pid, SIGTERM);
    reap(child);
    return ms;
}

std::optional<Ended> wholeRun(const Screen &s, const std::string &program)
{
    const Window w(s);
    waitGone(s, w);
    // Declared before the child is spawned and removed on return, by which time the child has been
    // reaped.
    QTemporaryDir scratch;
    Child child = spawn({program}, scratch.path().toStdString(), false, true);
    if (!startToFirstPaint(s, w, child)) {
        kill(child.pid, SIGKILL);
        reap(child);
        return std::nullopt;
    }
    click(w, listEntry(kClipKa - 1));
    // Taken before the click, as the yardstick for the enabled caption: with 200 dark pixels,
    // below 50 means the showing has begun and 150 or more that it has ended.
    const int enabledInk = captionInk(s, w);
    click(w, middle(WindowLayout::kShowButton));
    const bool ok = waitUntil([&] { return captionInk(s, w) < enabledInk / 4; }, 5000) &&
                    waitUntil([&] { return captionInk(s, w) >= enabledInk * 3 / 4; }, 20000);
    click(w, middle(WindowLayout::kCloseButton));
    if (!waitUntil([&] { return ended(child); }, 10000))
        kill(child.pid, SIGKILL);
    const Ended e = reap(child);
    if (!ok || !succeeded(e))
        return std::nullopt;
    return e;
}

std::optional<Ended> mpvRun(const std::string &clip)
{
    // Nothing closes mpv: reap waits for it to end by itself after the clip.
    const Ended e = reap(spawn({"/usr/bin/mpv", "--no-config", "--vo=x11", "--no-audio",
                                "--hwdec=no", "--geometry=520x360", "--really-quiet", clip},
                               {}, false, true));
    if (!succeeded(e))
        return std::nullopt;
    return e;
}

} // namespace Perf
