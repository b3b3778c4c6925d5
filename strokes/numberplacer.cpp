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
    // A spot for a number, and what the strokes under it and around it cost.
    struct Candidate
    {
        double radius = 0;
        int angle = 0;
        bool blocked = false; // on its own stroke
        double cost = 0;
    };
    struct Number
    {
        QString text;
        QRectF ink;
        QPointF start;
        double nearest = 0;
        std::vector<Candidate> candidates; // in the order they are weighed
    };
    const auto boxOf = [](const Number &number, const Candidate &candidate) {
        const double angle = 2 * std::numbers::pi * candidate.angle / kAngles;
        const QPointF centre =
            number.start + candidate.radius * QPointF(std::cos(angle), std::sin(angle));
        QRectF box = number.ink;
        box.moveCenter(centre);
        return box;
    };

    const QFontMetricsF metrics(font);
    std::vector<Number> numbers;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        Number number;
        number.text = QString::number(i + 1);
        number.ink = metrics.tightBoundingRect(number.text);
        number.start = strokes[i].start();
        number.nearest = std::hypot(number.ink.width(), number.ink.height()) / 2;
        for (double radius = number.nearest; radius <= number.nearest + kFarthest; radius += 4) {
            for (int a = 0; a < kAngles; ++a) {
                const Candidate candidate{radius, a, false, kDistanceWeight * radius};
                const QRectF box = boxOf(number, candidate);
                bool blocked = !m_area.contains(box);
                for (const QRectF &b : m_blocked)
                    blocked = blocked || b.intersects(box);
                if (!blocked)
                    number.candidates.push_back(candidate);
            }
        }
        numbers.push_back(std::move(number));
    }

    // One stroke's mask at a time, its cost added to every spot in the strokes' order: only the
    // largest mask is ever held, and the sums are those of weighing each spot whole.
    for (qsizetype j = 0; j < strokes.size(); ++j) {
        const StrokeMask mask(strokes[j], m_penWidth + 2 * kClearance, StrokeMask::Edge::Hard,
                              QRect(QPoint(0, 0), m_frameSize));
        for (qsizetype i = 0; i < strokes.size(); ++i) {
            for (Candidate &candidate : numbers[std::size_t(i)].candidates) {
                const QRect pixels = boxOf(numbers[std::size_t(i)], candidate).toAlignedRect();
                if (i == j) {
                    candidate.blocked = mask.inkIn(pixels) > 0;
                    continue;
                }
                const QRect around = pixels.adjusted(-kRoom, -kRoom, kRoom, kRoom)
                                         .intersected(QRect(QPoint(0, 0), m_frameSize));
                candidate.cost += mask.inkIn(pixels) + kCrowdWeight * mask.inkIn(around);
            }
        }
    }

    QList<Placement> placed;
    for (const Number &number : numbers) {
        double bestCost = INFINITY;
        Placement best;
        double radius = -1;
        for (const Candidate &candidate : number.candidates) {
            // Look farther out only while nothing fits.
            if (candidate.radius != radius) {
                radius = candidate.radius;
                if (radius > number.nearest + kNear && std::isfinite(bestCost))
                    break;
            }
            if (candidate.blocked)
                continue;
            const QRectF box = boxOf(number, candidate);
            double cost = candidate.cost;
            for (const Placement &other : placed)
                cost +=
                    kNumberWeight * overlapArea(box, other.box.adjusted(-kClearance, -kClearance,
                                                                        kClearance, kClearance));
            if (cost < bestCost) {
                bestCost = cost;
                best = {number.text, box.topLeft() - number.ink.topLeft(), box};
            }
        }
        if (!std::isfinite(bestCost))
            throw Exception(
                QStringLiteral("no room for the number of stroke %1").arg(placed.size() + 1));
        placed.append(best);
    }
    return placed;
}
