#pragma once

#include "options.h"
#include "report.h"

#include <optional>

namespace Perf {

// Every figure of the all mode, runs times where it makes sense, progress on stderr; none when
// the clip for mpv could not be written.
std::optional<Figures> measureAll(const AllOptions &o);

} // namespace Perf
