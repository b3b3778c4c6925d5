#include "tracemaker.h"

#include <QLineF>
#include <QList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Walk
{
    QPolygonF points;
    QList<double> at; // the length up to each point
};

Walk Measure(const QPolygonF &line)
{
    Walk walk{line, {0}};
    for (qsizetype i = 1; i < line.size(); ++i)
        walk.at.append(walk.at.last() + QLineF(line[i - 1], line[i]).length());
    return walk;
}

// The point at `distance` along the line and the unit normal there.
std::pair<QPointF, QPointF> Along(const Walk &walk, double distance)
{
    const QPolygonF &p = walk.points;
    if (p.size() < 2)
        return {p.value(0), QPointF(0, 0)};
    qsizetype i = 1;
    while (i < p.size() - 1 && walk.at[i] < distance)
        ++i;
    const double piece = walk.at[i] - walk.at[i - 1];
    const double t = piece > 0 ? std::clamp((distance - walk.at[i - 1]) / piece, 0.0, 1.0) : 0;
    const QPointF d = p[i] - p[i - 1];
    const double n = std::hypot(d.x(), d.y());
    const QPointF normal = n > 0 ? QPointF(-d.y() / n, d.x() / n) : QPointF(0, 0);
    return {p[i - 1] + d * t, normal};
}

} // namespace

QPolygonF TraceMaker::trace(const QPolygonF &line)
{
    const Walk walk = Measure(line);
    const double length = walk.at.isEmpty() ? 0 : walk.at.last();
    // The ends missed by a vector each, taken up smoothly over the first and last few units.
    const double a1 = uniform(0, 2 * std::numbers::pi);
    const double a2 = uniform(0, 2 * std::numbers::pi);
    const QPointF startMiss = QPointF(std::cos(a1), std::sin(a1)) * uniform(0, kEndMiss);
    const QPointF endMiss = QPointF(std::cos(a2), std::sin(a2)) * uniform(0, kEndMiss);
    const double ramp = std::max(1.0, std::min(length / 2, 12.0));
    // The wander: two slow waves across the line, together at most kWobble less the jitter.
    const double wave1 = uniform(0.4, 1.0), wave2 = uniform(0, 1.5 - wave1);
    const double period1 = uniform(15, 40), period2 = uniform(5, 12);
    const double phase1 = uniform(0, 6.3), phase2 = uniform(0, 6.3), speedPhase = uniform(0, 6.3);
    QPolygonF out;
    double s = 0;
    for (int k = 0;; ++k) {
        const auto [point, normal] = Along(walk, s);
        const double towardEnds = std::min({1.0, s / 3, (length - s) / 3});
        const double wander =
            (wave1 * std::sin(2 * std::numbers::pi * s / period1 + phase1) +
             wave2 * std::sin(2 * std::numbers::pi * s / period2 + phase2) + uniform(-0.4, 0.4)) *
            std::max(0.0, towardEnds);
        const QPointF miss = startMiss * std::max(0.0, 1 - s / ramp) +
                             endMiss * std::max(0.0, 1 - (length - s) / ramp);
        out.append(point + normal * wander + miss);
        if (s >= length)
            break;
        // Uneven speed: points from 0.3 to 2.7 units apart, slowing and hurrying along.
        s = std::min(length, s + 1.5 * (1 + 0.8 * std::sin(k * 0.37 + speedPhase)));
    }
    return out;
}
