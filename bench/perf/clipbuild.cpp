/*
 * Runs the clip encoder once per clip, keeping at most two processes going, and adds up their CPU
 * time. A failed encoding does not stop the loop; it only makes the result the default one, with
 * seconds at -1.
 */
#include "clipbuild.h"

#include "catalogue.h"
#include "child.h"

#include <QTemporaryDir>

#include <sys/wait.h>

#include <cstdlib>
#include <vector>

namespace Perf {

ClipBuild buildClips(const std::string &clipgen, const std::string &svgDir)
{
    QTemporaryDir out;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto start = Clock::now();
    std::vector<Child> running;
    bool failed = false;
    double cpu = 0;
    // Goes on after the last clip is started until the processes still running are reaped.
    for (int clip = 1; clip <= RSMaxNum || !running.empty();) {
        if (clip <= RSMaxNum && running.size() < 2) {
            const std::string file = out.filePath(QStringLiteral("%1.wmv").arg(clip)).toStdString();
            running.push_back(spawn({clipgen, "--svg-dir", svgDir, "--clip", std::to_string(clip),
                                     "--name", ResourceName(clip).toStdString(), "--out", file},
                                    {}, false, true));
            ++clip;
            continue;
        }
        int status = 0;
        rusage usage{};
        // Takes whichever child ends first, so the caller must have no other child waiting to be
        // reaped.
        const pid_t done = wait4(-1, &status, 0, &usage);
        failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        cpu += cpuSeconds(usage);
        std::erase_if(running, [done](const Child &c) { return c.pid == done; });
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (failed)
        return {};
    return {msSince(start) / 1000.0, cpu};
}

} // namespace Perf
