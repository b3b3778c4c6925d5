#pragma once

#include <QList>

// The samples of one figure and the line that prints it: median, 99th percentile and worst.
struct Figure
{
    QList<double> values;
    int lost = 0; // waits that timed out, never painted

    // A sample, or a lost one where it is negative (a wait that timed out).
    void add(double value);
    double median() const { return at(0.5); }
    double at(double share) const;
    void print(const char *name, const char *unit, const char *goal) const;
};
