/*
 * Runs the chosen measurements one after another and gathers the raw samples in a Figures. Each
 * part repeats o.runs times, except the clip build, which runs once. Samples that fail are left
 * out, so a list may hold fewer values than runs; only failing to write the clip for mpv ends
 * everything with nullopt.
 */
#include "measure.h"

#include "child.h"
#include "clipbuild.h"
#include "inprocess.h"
#include "programruns.h"
#include "screen.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Perf {

namespace {

void progress(const char *what, int i)
{
    std::fprintf(stderr, "  %s %d\n", what, i);
}

// One run of the inprocess mode in a process of its own; its lines added to figures.
void inProcessRun(std::map<std::string, std::vector<double>> &figures)
{
    Child child = spawn({self(), "inprocess"}, {}, true, false);
    // Reads to end of file before reaping, so the child cannot stall on a full pipe.
    std::istringstream lines(readAll(child.out));
    // A failed run adds nothing, not even the lines it printed before failing.
    if (!succeeded(reap(child)))
        return;
    std::string line;
    while (std::getline(lines, line)) {
        // "idle-cpu-ms: 12.5" adds 12.5 under "idle-cpu-ms". Names printed once per showing gain
        // several values from one run.
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            figures[line.substr(0, colon)].push_back(std::atof(line.c_str() + colon + 1));
    }
}

} // namespace

std::optional<Figures> measureAll(const AllOptions &o)
{
    const Screen screen;
    Figures f;
    f.runs = o.runs;
    QTemporaryDir scratch;
    const std::string clip = scratch.filePath(QStringLiteral("ka.wmv")).toStdString();
    // The clip lies in scratch, which is deleted on return, so mpvRun() must finish within this
    // function.
    if (run({self(), "write-clip", std::to_string(kClipKa), clip}, false) != 0)
        return std::nullopt;
    // One unmeasured start of each, so every measured one finds the files in the page cache.
    startOnce(screen, o.floorProgram);
    startOnce(screen, o.program);
    // Floor and program take turns, so a slow change in machine load falls on both alike.
    for (int i = 1; i <= o.runs && o.wanted("start"); ++i) {
        progress("start-up", i);
        if (const auto ms = startOnce(screen, o.floorProgram))
            f.floorMs.push_back(*ms);
        if (const auto ms = startOnce(screen, o.program))
            f.startMs.push_back(*ms);
    }
    for (int i = 1; i <= o.runs && o.wanted("run"); ++i) {
        progress("whole run and mpv", i);
        if (const auto e = wholeRun(screen, o.program)) {
            f.runCpu.push_back(e->cpuSeconds);
            f.runRss.push_back(e->maxRssMiB);
        }
        if (const auto e = mpvRun(clip))
            f.mpvCpu.push_back(e->cpuSeconds);
    }
    for (int i = 1; i <= o.runs && o.wanted("inprocess"); ++i) {
        progress("in-process", i);
        inProcessRun(f.inProcess);
    }
    // Set by --clipgen alone, even when the build below is skipped and f.clips keeps its defaults.
    f.clipsAsked = o.clipgen.has_value();
    if (o.clipgen && o.svgDir && o.wanted("clips")) {
        progress("building all clips", 1);
        f.clips = buildClips(*o.clipgen, *o.svgDir);
    }
    return f;
}

} // namespace Perf
