#pragma once

#include "numberplacer.h"
#include "papernumberplacer.h"
#include "stroke.h"
#include "stroketrace.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QTransform>

class QPainter;

// A kana drawn as the clips draw it, for paper: the same strokes and pen, mapped from the clip's
// box onto any square of any painter, so that a PDF gets vector paths and real text. What paper
// needs of its own: inks a black-and-white copier keeps, lines that fade by their pattern, and
// numbers placed clear of every other mark.
class KanaPainter final
{
public:
    // The numbers of the squares a painter draws in.
    struct Numbers
    {
        // All required: the digits' size against the clip's, the squares' side on paper (the
        // room kept around ink is in millimetres) and the width of their frame.
        double scale = 0;
        double squareMm = 0;
        double frameMm = 0;
        PaperNumberPlacer::Shown shown = PaperNumberPlacer::Shown::Everything;
    };
    // Throws Exception if the numbers find no room.
    KanaPainter(const QList<Stroke> &strokes, const Numbers &numbers);
    // The kana of clip clipNumber from the strokes embedded in the program (StrokeData).
    static KanaPainter forClip(int clipNumber, const Numbers &numbers);

    qsizetype strokeCount() const { return m_strokes.size(); }

    // How a stroke is drawn; the pattern, not the ink, makes it lighter.
    enum class Line
    {
        Solid,
        Dashed, // dashes of the pen's width
        Dotted, // round dots of the pen, spaced apart
        Thin    // a thin line along the stroke's middle
    };

    // The practice box: its frame and its dashed cross, in lines lineWidth wide (painter
    // units), drawn under the strokes.
    static void paintBox(QPainter &painter, const QRectF &square, double lineWidth);
    // Strokes from to to - 1 in colour, with the clip's pen scaled to the square.
    void paintStrokes(QPainter &painter, const QRectF &square, qsizetype from, qsizetype to,
                      const QColor &colour, Line line = Line::Solid) const;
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
