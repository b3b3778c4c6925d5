/*
 * Looks up flags by scanning the argument list and gathers the all mode's flags into one
 * AllOptions value, or none when a required program is missing. Program paths are resolved against
 * the folder current at the call; the --svg-dir value passes through as given.
 */
#include "options.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Perf {

namespace {

std::optional<std::string> absolute(std::optional<std::string> path)
{
    if (path)
        path = QFileInfo(QString::fromStdString(*path)).absoluteFilePath().toStdString();
    return path;
}

} // namespace

std::optional<std::string> option(const Args &args, const std::string &name)
{
    // A name in last place has no value and is not matched; of repeated names the first wins.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name)
            return args[i + 1];
    }
    return std::nullopt;
}

std::optional<AllOptions> allOptions(const Args &args)
{
    const auto program = absolute(option(args, "--program"));
    const auto floorProgram = absolute(option(args, "--floor"));
    if (!program || !floorProgram) {
        std::fprintf(stderr, "all needs --program and --floor\n");
        return std::nullopt;
    }
    AllOptions o;
    o.program = *program;
    o.floorProgram = *floorProgram;
    // atoi gives 0 for text that is no number, so "--runs x" runs once, as "--runs 0" does.
    o.runs = std::max(1, std::atoi(option(args, "--runs").value_or("5").c_str()));
    // --only start,run,inprocess,clips: a part of the figures, for quick comparisons.
    o.only = option(args, "--only").value_or("start,run,inprocess,clips");
    o.clipgen = absolute(option(args, "--clipgen"));
    o.svgDir = option(args, "--svg-dir");
    return o;
}

} // namespace Perf
