#pragma once

#include <vector>

namespace Perf {

// 0 for no samples: the report prints a figure for every line, measured or not.
double median(std::vector<double> v);
double largest(const std::vector<double> &v);
double fewest(const std::vector<double> &v);

} // namespace Perf
