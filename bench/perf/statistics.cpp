/*
 * Reduces a list of samples to one figure; median sorts its own copy, so the caller's order stays.
 */
#include "statistics.h"

#include <algorithm>

namespace Perf {

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // Samples 1, 2, 3, 10 give 2.5; 1, 2, 10 give 2.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double largest(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

double fewest(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

} // namespace Perf
