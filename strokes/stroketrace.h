#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

// A stroke flattened into polylines (in frame pixels), measured along its length so that any
// leading part of it can be drawn: the stroke "growing" from its start.
class StrokeTrace
{
public:
    StrokeTrace() = default;
    // Curves are cut into pieces of about a pixel and a half, fine enough for a 24-pixel pen.
    explicit StrokeTrace(const QPainterPath &path);

    const QPainterPath &path() const { return m_path; }
    double length() const { return m_length; }
    QPointF start() const;
    QPointF pointAt(double distance) const;
    // The first `distance` pixels of the stroke.
    QPainterPath leading(double distance) const;
    // Where the stroke runs between two distances from its start (a line, not a pen's width).
    QRectF bounds(double from, double to) const;

private:
    struct Part
    {
        QPolygonF points;
        QList<double> distances; // from the stroke's start to each point
    };

    QPainterPath m_path;
    QList<Part> m_parts;
    double m_length = 0;
};
