/*
 * Prints the collected samples as text, one median per figure with its sample count and goal.
 * Figures taken from whole processes come from their own vectors, while those of the inprocess
 * mode are looked up by name in a map. It only formats: no goal is compared with its figure here,
 * and missing samples show as n=0.
 */
#include "report.h"

#include "inprocess.h"
#include "showing.h"
#include "statistics.h"

#include <cstdio>

namespace Perf {

namespace {

constexpr int kClipFrames = 150; // 5 s at 30 fps

int count(const std::vector<double> &v)
{
    return int(v.size());
}

// The name must match the printed line's name exactly; an unknown one yields the shared empty
// list, which is static so that the returned reference stays valid.
const std::vector<double> &samples(const Figures &f, const std::string &name)
{
    static const std::vector<double> none;
    const auto found = f.inProcess.find(name);
    return found == f.inProcess.end() ? none : found->second;
}

} // namespace

void printReport(const Figures &f)
{
    std::printf("\nmedians of %d runs (n = samples that completed)\n", f.runs);
    // The ratio below is one of two medians, not a median of per-run ratios: 103 ms against a
    // floor of 100 ms prints 1.03.
    const double floorMedian = median(f.floorMs), startMedian = median(f.startMs);
    std::printf("start to first paint: %.2f x floor (%.1f ms vs floor %.1f ms, n=%d/%d) "
                "(goal <= 1.03 x floor)\n",
                startMedian / floorMedian, startMedian, floorMedian, count(f.startMs),
                count(f.floorMs));
    // printFigures writes one of these two names per showing, so a showing counts in one list
    // only.
    const auto &first = samples(f, "first-frame-ms");
    const auto &later = samples(f, "later-frame-ms");
    std::printf("click to first frame, first showing: %.1f ms (n=%d, worst %.1f) "
                "(goal <= 10 ms, worst <= 25 ms)\n",
                median(first), count(first), largest(first));
    std::printf("click to first frame, later showings: %.1f ms (n=%d, worst %.1f) "
                "(goal <= 8 ms, worst <= 20 ms)\n",
                median(later), count(later), largest(later));
    // Both are in seconds of CPU time; the two counts may differ, since failed runs are left out
    // of each list on its own.
    const double cpu = median(f.runCpu), mpv = median(f.mpvCpu);
    std::printf("CPU of a whole run: %.2f x mpv (%.3f s vs mpv %.3f s, n=%d/%d) "
                "(goal <= 0.55 x mpv)\n",
                cpu / mpv, cpu, mpv, count(f.runCpu), count(f.mpvCpu));
    const auto &frames = samples(f, "frames-painted");
    // A showing whose frame 0 was never painted prints no lateness lines, so n here can be smaller
    // than for the frames painted.
    const auto &lateness = samples(f, "worst-lateness-ms");
    const auto &late = samples(f, "late-frames");
    std::printf("frames painted per showing: %.0f distinct of %d (fewest %.0f, n=%d) "
                "(goal %d of %d)\n",
                median(frames), kClipFrames, fewest(frames), count(frames), kClipFrames,
                kClipFrames);
    std::printf("frame lateness per showing: worst %.1f ms (n=%d, worst of all %.1f); frames "
                "over %.0f ms late %.0f (most %.0f) (goal each painted within %.0f ms of its due "
                "time)\n",
                median(lateness), count(lateness), largest(lateness), kLateMs, median(late),
                largest(late), kLateMs);
    // Needs both frame 0's paint and the completion's handling, so its n can be smaller still.
    const auto &onScreen = samples(f, "on-screen-s");
    std::printf("time on screen, frame 0 to completion: %.3f s (n=%d, min %.3f, max %.3f) "
                "(goal 5.00 s +- 50 ms)\n",
                median(onScreen), count(onScreen), fewest(onScreen), largest(onScreen));
    // The program's own peak over a run with one showing, which is where the peak is.
    const auto &rss = samples(f, "peak-rss-mib");
    // The leading median is from whole runs of the program; the in-process figures beside it are
    // for comparison and have no goal of their own.
    std::printf("peak RSS during a showing: %.1f MiB (n=%d; in-process showings %.1f, largest "
                "%.1f) (goal <= 64 MiB)\n",
                median(f.runRss), count(f.runRss), median(rss), largest(rss));
    const auto &idle = samples(f, "idle-cpu-ms");
    std::printf("CPU while idle between showings, %d s: %.1f ms (n=%d, worst %.1f) "
                "(goal <= 5 ms)\n",
                kIdleMs / 1000, median(idle), count(idle), largest(idle));
    const auto &anon = samples(f, "catalogue-anon-kib");
    std::printf("opening the catalogue: %.0f KiB of RssAnon (n=%d) (goal < 1 MB)\n", median(anon),
                count(anon));
    // Negative seconds mean no finished build: that prints as failed if a clipgen was given, and
    // otherwise the line is left out. The two-core figure is half the CPU time, so 90 s of CPU
    // shows as 45 s, which supposes the work splits evenly.
    if (f.clips.seconds >= 0)
        std::printf("building all 71 clips: %.1f s (CPU %.1f s, %.1f s on two free cores) "
                    "(goal <= 60 s)\n",
                    f.clips.seconds, f.clips.cpuSeconds, f.clips.cpuSeconds / 2);
    else if (f.clipsAsked)
        std::printf("building all 71 clips: failed (goal <= 60 s)\n");
}

} // namespace Perf
