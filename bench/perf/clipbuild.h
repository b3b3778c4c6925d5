#pragma once

#include <string>

namespace Perf {

// The 71 clip encodings, two at a time as the two-core build runs them: wall time, and their
// CPU time, which what else runs on the machine changes less.
struct ClipBuild
{
    double seconds = -1; // -1 when not built, or an encoding failed
    double cpuSeconds = 0;
};

ClipBuild buildClips(const std::string &clipgen, const std::string &svgDir);

} // namespace Perf
