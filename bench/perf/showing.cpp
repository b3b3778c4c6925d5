#include "showing.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace Perf {

// A frame's lateness: how much later than frame 0's paint plus its clip time its first paint
// came (a repaint of the same picture is no new frame).
ShowingFigures figures(const Showing &showing)
{
    ShowingFigures f;
    std::map<qint64, double> firstPaint;
    for (const auto &p : showing.paints)
        firstPaint.emplace(p.frameTime, p.ms);
    f.distinctFrames = int(firstPaint.size());
    if (!showing.paints.empty())
        f.firstFrameMs = showing.paints.front().ms;
    const auto zero = firstPaint.find(0);
    if (zero == firstPaint.end())
        return f;
    f.worstLatenessMs = 0;
    for (const auto &[frameTime, ms] : firstPaint) {
        const double lateness = ms - zero->second - double(frameTime) / 1000;
        f.worstLatenessMs = std::max(*f.worstLatenessMs, lateness);
        f.lateFrames += lateness > kLateMs;
    }
    if (showing.notifiedMs)
        f.onScreenSeconds = (*showing.notifiedMs - zero->second) / 1000;
    return f;
}

void printFigures(const ShowingFigures &f, bool firstShowing)
{
    std::printf("%s: %.1f\n", firstShowing ? "first-frame-ms" : "later-frame-ms", f.firstFrameMs);
    std::printf("frames-painted: %d\n", f.distinctFrames);
    if (f.worstLatenessMs) {
        std::printf("worst-lateness-ms: %.1f\n", *f.worstLatenessMs);
        std::printf("late-frames: %d\n", f.lateFrames);
    }
    if (f.onScreenSeconds)
        std::printf("on-screen-s: %.4f\n", *f.onScreenSeconds);
}

} // namespace Perf
