/*
 * Gives the benchmark a monotonic clock, which system time changes cannot disturb.
 */
#pragma once

#include <chrono>

namespace Perf {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace Perf
