#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Perf {

using Args = std::vector<std::string>; // the command line after the program's name

// The value after name, when given.
std::optional<std::string> option(const Args &args, const std::string &name);

// The all mode's options, programs as absolute paths (the children start in scratch folders).
struct AllOptions
{
    std::string program;
    std::string floorProgram;
    int runs = 5;
    std::string only; // which parts to measure: start,run,inprocess,clips
    std::optional<std::string> clipgen;
    std::optional<std::string> svgDir;

    bool wanted(const char *part) const { return only.find(part) != std::string::npos; }
};

// None, with the reason on stderr, without --program and --floor.
std::optional<AllOptions> allOptions(const Args &args);

} // namespace Perf
