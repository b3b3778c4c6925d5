#include "numberplacer.h"

#include "exception.h"
#include "strokemask.h"

#include <QFontMetricsF>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Free space kept between a number and any stroke, in pixels.
constexpr double kClearance = 8;
// Cost of a pixel of another number under a candidate, against a pixel of another stroke.
constexpr double kNumberWeight = 40;
// Cost of each pixel of distance from the stroke's start, so near spots win between equals.
constexpr double kDistanceWeight = 4;
// Other strokes close around a number (within kRoom) make it look as if it named them: prefer
// open space.
constexpr int kRoom = 16;
constexpr double kCrowdWeight = 0.5;
// Candidate spots: kAngles directions, at distances up to kNear beyond touching the start, or
// up to kFarthest where nothing nearer fits.
constexpr int kAngles = 24;
constexpr double kNear = 60;
constexpr double kFarthest = 240;

double overlapArea(const QRectF &a, const QRectF &b)
{
    const QRectF both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}

} // namespace

NumberPlacer::NumberPlacer(QSize frameSize, double penWidth, QRectF area, QList<QRectF> blocked)
    : m_frameSize(frameSize), m_penWidth(penWidth), m_area(area), m_blocked(std::move(blocked))
{
}

QList<NumberPlacer::Placement> NumberPlacer::place(const QList<StrokeTrace> &strokes,
                                                   const QFont &font) const
{
    std::vector<StrokeMask> masks;
    masks.reserve(std::size_t(strokes.size()));
    for (const StrokeTrace &stroke : strokes)
        masks.emplace_back(stroke, m_penWidth + 2 * kClearance, StrokeMask::Edge::Hard,
                           QRect(QPoint(0, 0), m_frameSize));

    const QFontMetricsF metrics(font);
    QList<Placement> placed;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const QString text = QString::number(i + 1);
        const QRectF ink = metrics.tightBoundingRect(text);
        const QPointF start = strokes[i].start();
        const double nearest = std::hypot(ink.width(), ink.height()) / 2;

        double bestCost = INFINITY;
        Placement best;
        for (double radius = nearest; radius <= nearest + kFarthest; radius += 4) {
            // Look farther out only while nothing fits.
            if (radius > nearest + kNear && std::isfinite(bestCost))
                break;
            for (int a = 0; a < kAngles; ++a) {
                const double angle = 2 * std::numbers::pi * a / kAngles;
                const QPointF centre = start + radius * QPointF(std::cos(angle), std::sin(angle));
                QRectF box = ink;
                box.moveCenter(centre);
                if (!m_area.contains(box))
                    continue;
                const QRect pixels = box.toAlignedRect();
                bool blocked = masks[std::size_t(i)].inkIn(pixels) > 0;
                for (const QRectF &b : m_blocked)
                    blocked = blocked || b.intersects(box);
                if (blocked)
                    continue;
                double cost = kDistanceWeight * radius;
                const QRect around = pixels.adjusted(-kRoom, -kRoom, kRoom, kRoom)
                                         .intersected(QRect(QPoint(0, 0), m_frameSize));
                for (qsizetype j = 0; j < strokes.size(); ++j) {
                    if (j != i)
                        cost += masks[std::size_t(j)].inkIn(pixels) +
                                kCrowdWeight * masks[std::size_t(j)].inkIn(around);
                }
                for (const Placement &other : placed)
                    cost += kNumberWeight *
                            overlapArea(box, other.box.adjusted(-kClearance, -kClearance,
                                                                kClearance, kClearance));
                if (cost < bestCost) {
                    bestCost = cost;
                    best = {text, box.topLeft() - ink.topLeft(), box};
                }
            }
        }
        if (!std::isfinite(bestCost))
            throw Exception(QStringLiteral("no room for the number of stroke %1").arg(i + 1));
        placed.append(best);
    }
    return placed;
}
