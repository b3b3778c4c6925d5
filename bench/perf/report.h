#pragma once

#include "clipbuild.h"

#include <map>
#include <string>
#include <vector>

namespace Perf {

// Every sample the all mode took, for the report.
struct Figures
{
    int runs = 0;
    std::vector<double> floorMs, startMs; // start to first paint
    std::vector<double> runCpu, runRss;   // whole runs of the program
    std::vector<double> mpvCpu;
    // The inprocess mode's lines, by name, one sample per line.
    std::map<std::string, std::vector<double>> inProcess;
    bool clipsAsked = false; // a clipgen was given
    ClipBuild clips;
};

// The table of medians, each line with its goal.
void printReport(const Figures &f);

} // namespace Perf
