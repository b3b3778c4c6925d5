/*
 * Flattens a path into polylines, one for each subpath, and pairs each point with the length drawn
 * up to it. pointAt(), leading() and bounds() find their way by that length, so a distance means
 * ink drawn since the stroke's start, and moves between subpaths add nothing to it. Parts and
 * distances are built once in the constructor; the queries only read them.
 */
#include "stroketrace.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace {

QPointF cubicAt(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

} // namespace

StrokeTrace::StrokeTrace(const QPainterPath &path) : m_path(path)
{
    QPolygonF points;
    auto flush = [&] {
        // Empty runs are dropped, so each part has at least one point; the first() and last()
        // calls below rely on that.
        if (!points.isEmpty())
            m_parts.append({points, {}});
        points.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flush();
            points.append(e);
        } else if (e.isLineTo()) {
            points.append(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPointF p0 = points.last();
            const QPointF p1 = e;
            const QPointF p2 = path.elementAt(i + 1);
            const QPointF p3 = path.elementAt(i + 2);
            const double hull =
                QLineF(p0, p1).length() + QLineF(p1, p2).length() + QLineF(p2, p3).length();
            // The control polygon is never shorter than the curve, so pieces average at most 1.5
            // units: a hull of 31 gives ceil(20.67) = 21 pieces.
            const int pieces = std::max(4, static_cast<int>(std::ceil(hull / 1.5)));
            for (int k = 1; k <= pieces; ++k)
                points.append(cubicAt(p0, p1, p2, p3, double(k) / pieces));
            i += 2;
        }
    }
    flush();

    for (Part &part : m_parts) {
        part.distances.reserve(part.points.size());
        // A part starts at the length where the one before ended: parts 10 and 5 long hold 0 to 10
        // and 10 to 15.
        part.distances.append(m_length);
        for (qsizetype k = 1; k < part.points.size(); ++k) {
            m_length += QLineF(part.points[k - 1], part.points[k]).length();
            part.distances.append(m_length);
        }
    }
}

QPointF StrokeTrace::start() const
{
    return m_parts.isEmpty() ? QPointF() : m_parts.first().points.first();
}

QPointF StrokeTrace::pointAt(double distance) const
{
    for (const Part &part : m_parts) {
        // The last part takes whatever is left, so a distance beyond the whole length gives the
        // stroke's end; a negative one gives its start.
        if (distance > part.distances.last() && &part != &m_parts.last())
            continue;
        const auto it = std::lower_bound(part.distances.begin(), part.distances.end(), distance);
        if (it == part.distances.begin())
            return part.points.first();
        if (it == part.distances.end())
            return part.points.last();
        const qsizetype k = it - part.distances.begin();
        const double span = part.distances[k] - part.distances[k - 1];
        const double t = span > 0 ? (distance - part.distances[k - 1]) / span : 0;
        return part.points[k - 1] + t * (part.points[k] - part.points[k - 1]);
    }
    return start();
}

QPainterPath StrokeTrace::leading(double distance) const
{
    QPainterPath out;
    for (const Part &part : m_parts) {
        if (part.distances.first() > distance)
            break;
        out.moveTo(part.points.first());
        for (qsizetype k = 1; k < part.points.size(); ++k) {
            if (part.distances[k] <= distance) {
                out.lineTo(part.points[k]);
                continue;
            }
            // Here distances[k - 1] <= distance < distances[k], so span is above zero.
            const double span = part.distances[k] - part.distances[k - 1];
            const double t = (distance - part.distances[k - 1]) / span;
            out.lineTo(part.points[k - 1] + t * (part.points[k] - part.points[k - 1]));
            return out;
        }
    }
    return out;
}

QRectF StrokeTrace::bounds(double from, double to) const
{
    const QPointF first = pointAt(from);
    double left = first.x(), right = first.x(), top = first.y(), bottom = first.y();
    const auto add = [&](QPointF p) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    // Only points strictly between the two distances are added; the ends are interpolated. With
    // points at 0, 5 and 10, bounds(2, 7) covers the positions at 2, 5 and 7.
    for (const Part &part : m_parts)
        for (qsizetype k = 0; k < part.points.size(); ++k)
            if (part.distances[k] > from && part.distances[k] < to)
                add(part.points[k]);
    add(pointAt(to));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}
