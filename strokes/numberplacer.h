#pragma once

#include "stroketrace.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

// Puts each stroke's number beside the stroke's start. A spot that touches the stroke itself, or
// leaves the usable area, is never taken; among the others the one that covers least of the other
// strokes and numbers, and stays closest to the start, wins.
class NumberPlacer
{
public:
    struct Placement
    {
        QString text;
        QPointF baseline; // where QPainter::drawText puts the text
        QRectF box;       // the digits' ink, in frame pixels
    };

    // Strokes are drawn with penWidth; numbers stay inside area and off the blocked rectangles.
    explicit NumberPlacer(QSize frameSize, double penWidth, QRectF area, QList<QRectF> blocked);

    // Throws Exception if some number has nowhere to go.
    QList<Placement> place(const QList<StrokeTrace> &strokes, const QFont &font) const;

private:
    QSize m_frameSize;
    double m_penWidth = 0;
    QRectF m_area;
    QList<QRectF> m_blocked;
};
