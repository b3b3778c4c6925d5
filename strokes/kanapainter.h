#pragma once

#include "numberplacer.h"
#include "stroke.h"
#include "stroketrace.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QTransform>

class QPainter;

// A kana drawn as the clips draw it, for paper: the same strokes, pen, practice box and numbers,
// mapped from the clip's box onto any square of any painter, so that a PDF gets vector paths and
// real text.
class KanaPainter final
{
public:
    // Numbers are set numberScale times the clip's size: paper squares are small. Throws
    // Exception if the numbers find no room.
    explicit KanaPainter(const QList<Stroke> &strokes, double numberScale);
    // The kana of clip clipNumber from the strokes embedded in the program (StrokeData).
    static KanaPainter forClip(int clipNumber, double numberScale);

    qsizetype strokeCount() const { return m_strokes.size(); }

    // The practice box: its outline and its pale dashed cross, in lines lineWidth wide (painter
    // units), drawn under the strokes.
    static void paintBox(QPainter &painter, const QRectF &square, double lineWidth);
    // Strokes from to to - 1 in colour, with the clip's pen scaled to the square.
    void paintStrokes(QPainter &painter, const QRectF &square, qsizetype from, qsizetype to,
                      const QColor &colour) const;
    void paintNumber(QPainter &painter, const QRectF &square, qsizetype stroke,
                     const QColor &colour) const;
    // A dot a little wider than the pen at each stroke's start.
    void paintStarts(QPainter &painter, const QRectF &square, const QColor &colour) const;

private:
    static QTransform toSquare(const QRectF &square);

    QList<StrokeTrace> m_strokes; // in clip-frame pixels
    QFont m_numberFont;
    QList<NumberPlacer::Placement> m_numbers;
};
