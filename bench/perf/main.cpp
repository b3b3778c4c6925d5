// Performance benchmark of Sumiro on a real X server (run it under Xvfb with
// QT_QPA_PLATFORM=xcb). Modes:
//   all --program P --floor F [--runs N] [--clipgen G --svg-dir D]
//       [--only start,run,inprocess,clips]
//       everything below, N times where it makes sense, then the table of medians
//   inprocess [--showings K | --quick]
//                          the real main window in this process: catalogue, click to frame,
//                          frames painted and how late, time on screen, peak RSS, idle CPU;
//                          --quick is one showing and a second of idling, for the test command
//   write-clip N FILE      writes clip N through the catalogue (what mpv is given)
//   grab PNG               the screen as the harness sees it
// Figures that need a process of their own (start-up, whole-run CPU, mpv) are measured from
// outside: fork/exec timestamps, wait4() rusage and the X server's pixels.
#include "inprocess.h"
#include "measure.h"
#include "options.h"
#include "report.h"
#include "screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int all(const Perf::Args &args)
{
    const auto options = Perf::allOptions(args);
    if (!options)
        return 2;
    const auto figures = Perf::measureAll(*options);
    if (!figures)
        return 1;
    Perf::printReport(*figures);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const Perf::Args args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "inprocess") {
        if (std::find(args.begin(), args.end(), "--quick") != args.end())
            return Perf::inProcess(argc, argv, 1, Perf::kQuickIdleMs);
        return Perf::inProcess(argc, argv,
                               std::atoi(Perf::option(args, "--showings").value_or("4").c_str()),
                               Perf::kIdleMs);
    }
    if (args.size() == 3 && args[0] == "write-clip")
        return Perf::writeClip(std::atoi(args[1].c_str()), args[2].c_str());
    if (!args.empty() && args[0] == "all")
        return all(args);
    if (args.size() == 2 && args[0] == "grab")
        return Perf::grab(args[1]);
    std::fprintf(stderr,
                 "usage: %s all --program P --floor F [--runs N] [--clipgen G --svg-dir D] "
                 "[--only PARTS] | inprocess [--showings K | --quick] | write-clip N FILE | grab "
                 "PNG\n",
                 argv[0]);
    return 2;
}
