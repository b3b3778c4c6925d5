/*
 * Keeps the samples in the order they came and sorts a copy for each percentile asked.
 */
#include "figure.h"

#include <algorithm>
#include <cstdio>

void Figure::add(double value)
{
    if (value < 0)
        ++lost;
    else
        values.append(value);
}

double Figure::at(double share) const
{
    QList<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    // The index rounds down: of 10 samples at(0.99) takes index 8, the second largest.
    return sorted.isEmpty() ? 0 : sorted[qsizetype(share * double(sorted.size() - 1))];
}

void Figure::print(const char *name, const char *unit, const char *goal) const
{
    std::printf("%-44s median %8.3f  p99 %8.3f  worst %8.3f %s  (%lld samples, %d lost; goal: "
                "%s)\n",
                name, median(), at(0.99), at(1), unit, qlonglong(values.size()), lost, goal);
}
