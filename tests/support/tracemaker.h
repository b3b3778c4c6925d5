#pragma once

#include <QPolygonF>
#include <QRandomGenerator>

// A hand's trace of a stroke's centre-line, in KanjiVG's 109-unit box: the line followed at an
// uneven speed, wandering off it by up to 2 units, its ends missed by up to 3. Seeded, so every
// run draws the same traces.
class TraceMaker
{
public:
    static constexpr double kWobble = 2;
    static constexpr double kEndMiss = 3;

    explicit TraceMaker(quint32 seed) : m_random(seed) {}

    QPolygonF trace(const QPolygonF &line);

private:
    double uniform(double low, double high)
    {
        return low + (high - low) * m_random.generateDouble();
    }

    QRandomGenerator m_random;
};
