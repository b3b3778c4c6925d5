#include "papernumberplacer.h"

#include "exception.h"
#include "strokemask.h"

#include <QFontMetricsF>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Cost of each pixel of distance from the stroke's start, so near spots win between equals.
constexpr double kDistanceWeight = 4;
// Other strokes' ink close around a number makes it look as if it named them.
constexpr int kCrowdRoom = 24;
constexpr double kCrowdWeight = 0.5;
// A number on the cross reads worse than one beside it, and one nearer another stroke's start
// than its own names the wrong stroke.
constexpr double kOnCross = 160;
constexpr double kNearerAnother = 400;
// Two numbers' text boxes keep these shares of the font's size apart: side by side, more than
// a PDF reader takes for one word (and an eye for "12"); one over the other, a little.
constexpr double kNumberGapAlong = 0.7;
constexpr double kNumberGapAcross = 0.15;
constexpr int kAngles = 36;
constexpr double kRadiusStep = 4;
// Spots up to kNear beyond touching the start; farther, up to the square's size, while none fits.
constexpr double kNear = 60;

} // namespace

PaperNumberPlacer::PaperNumberPlacer(double penWidth, QRectF square, double frameRoom,
                                     double inkRoom)
    : m_penWidth(penWidth), m_square(square), m_frameRoom(frameRoom), m_inkRoom(inkRoom)
{
}

PaperNumberPlacer::Placed PaperNumberPlacer::place(const QList<StrokeTrace> &strokes,
                                                   const QList<QFont> &fonts, Shown shown) const
{
    std::vector<StrokeMask> wide;
    wide.reserve(std::size_t(strokes.size()));
    for (const StrokeTrace &stroke : strokes)
        wide.emplace_back(stroke, m_penWidth + 2 * m_inkRoom, StrokeMask::Edge::Smoothed);

    const auto placeIn = [&](const QFont &font) -> std::optional<QList<NumberPlacer::Placement>> {
        const QFontMetricsF metrics(font);
        const double gapAlong = kNumberGapAlong * font.pixelSize();
        const double gapAcross = kNumberGapAcross * font.pixelSize();
        // Steps stand side by side, each with its own number: half the gap inside either side.
        const double side = m_frameRoom + (shown == Shown::UpToItsOwn ? gapAlong / 2 : 0);
        const QRectF inside = m_square.adjusted(side, m_frameRoom, -side, -m_frameRoom);
        const QPointF centre = m_square.center();
        const double crossBand = m_frameRoom / 2;

        QList<NumberPlacer::Placement> placed;
        QList<QRectF> texts; // the placed numbers' text boxes, as a PDF reader takes them
        for (qsizetype i = 0; i < strokes.size(); ++i) {
            const QString text = QString::number(i + 1);
            const QRectF ink = metrics.tightBoundingRect(text);
            const QRectF textBox(0, -metrics.ascent(), metrics.horizontalAdvance(text),
                                 metrics.ascent() + metrics.descent());
            const QPointF start = strokes[i].start();
            const qsizetype shownTo = shown == Shown::Everything ? strokes.size() : i + 1;
            const double nearest = std::hypot(ink.width(), ink.height()) / 2;
            const double farthest = std::hypot(m_square.width(), m_square.height());

            double bestCost = INFINITY;
            NumberPlacer::Placement best;
            QRectF bestText;
            for (double radius = nearest; radius <= farthest; radius += kRadiusStep) {
                if (radius > nearest + kNear && std::isfinite(bestCost))
                    break;
                for (int a = 0; a < kAngles; ++a) {
                    const double angle = 2 * std::numbers::pi * a / kAngles;
                    QRectF box = ink;
                    box.moveCenter(start + radius * QPointF(std::cos(angle), std::sin(angle)));
                    if (!inside.contains(box))
                        continue;
                    const QPointF baseline = box.topLeft() - ink.topLeft();
                    const QRectF boxText = textBox.translated(baseline);
                    const QRect pixels = box.toAlignedRect();
                    bool blocked = false;
                    for (qsizetype j = 0; j < shownTo && !blocked; ++j)
                        blocked = wide[std::size_t(j)].inkIn(pixels) > 0;
                    for (const QRectF &other : texts)
                        blocked =
                            blocked || other.adjusted(-gapAlong, -gapAcross, gapAlong, gapAcross)
                                           .intersects(boxText);
                    if (blocked)
                        continue;

                    double cost = kDistanceWeight * radius;
                    const QRect around =
                        pixels.adjusted(-kCrowdRoom, -kCrowdRoom, kCrowdRoom, kCrowdRoom);
                    for (qsizetype j = 0; j < shownTo; ++j) {
                        if (j != i)
                            cost += kCrowdWeight * wide[std::size_t(j)].inkIn(around);
                    }
                    if (std::abs(box.center().x() - centre.x()) < box.width() / 2 + crossBand ||
                        std::abs(box.center().y() - centre.y()) < box.height() / 2 + crossBand)
                        cost += kOnCross;
                    const double own =
                        std::hypot(box.center().x() - start.x(), box.center().y() - start.y());
                    for (qsizetype j = 0; j < shownTo; ++j) {
                        const QPointF other = strokes[j].start();
                        if (j != i && std::hypot(box.center().x() - other.x(),
                                                 box.center().y() - other.y()) < own)
                            cost += kNearerAnother;
                    }
                    if (cost < bestCost) {
                        bestCost = cost;
                        best = {text, baseline, box};
                        bestText = boxText;
                    }
                }
            }
            if (!std::isfinite(bestCost))
                return std::nullopt;
            placed.append(best);
            if (shown == Shown::Everything)
                texts.append(bestText);
        }
        return placed;
    };
    for (qsizetype f = 0; f < fonts.size(); ++f) {
        if (std::optional<QList<NumberPlacer::Placement>> numbers = placeIn(fonts[f]))
            return {f, *numbers};
    }
    throw Exception(QStringLiteral("no room for the stroke numbers"));
}
