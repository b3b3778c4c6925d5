#pragma once

#include "child.h"
#include "screen.h"

#include <optional>
#include <string>

// Whole programs in processes of their own, seen from outside.
namespace Perf {

// Fork/exec to the window's first paint; the program is ended then.
std::optional<double> startOnce(const Screen &s, const std::string &program);

// A whole run of the real program: start, pick カ, one showing to its end, close.
std::optional<Ended> wholeRun(const Screen &s, const std::string &program);

// mpv playing the same clip, what the program's CPU time is compared with.
std::optional<Ended> mpvRun(const std::string &clip);

} // namespace Perf
