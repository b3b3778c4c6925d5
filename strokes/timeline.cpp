/*
 * Lays the strokes out one after another on a clip's time line, in seconds, and tells for a frame
 * whether a stroke has begun, has ended or is part way.
 */
#include "timeline.h"

#include <algorithm>

namespace {

// Frame times and stroke times are sums of thirtieths and fifths: compare them with some slack.
constexpr double kSlack = 1e-9;

} // namespace

Timeline::Timeline(const QList<double> &lengths, double speed) : m_speed(speed)
{
    double t = kLeadIn;
    for (const double length : lengths) {
        m_starts.append(t);
        t += std::max(kMinDuration, length / speed);
        m_ends.append(t);
        t += kPause;
    }
}

bool Timeline::started(qsizetype stroke, int frame) const
{
    return timeOf(frame) + kSlack >= m_starts[stroke];
}

bool Timeline::finished(qsizetype stroke, int frame) const
{
    return timeOf(frame) + kSlack >= m_ends[stroke];
}

double Timeline::progress(qsizetype stroke, int frame) const
{
    if (!started(stroke, frame))
        return 0;
    if (finished(stroke, frame))
        return 1;
    // A stroke from 0.5 to 1.0 s is at (0.8 - 0.5) / 0.5 = 0.6 on frame 24.
    return (timeOf(frame) - m_starts[stroke]) / (m_ends[stroke] - m_starts[stroke]);
}
