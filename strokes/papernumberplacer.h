#pragma once

#include "numberplacer.h"
#include "stroketrace.h"

#include <QFont>
#include <QList>
#include <QRectF>

// Puts each stroke's number beside the stroke's start in a square on paper, where a child, a
// copier and the PDF's text must each see it apart. Unlike the clip's placing, a number never
// touches a stroke drawn beside it, another number or the square's frame: it goes farther from
// the start first, and finds no place at all before it does.
class PaperNumberPlacer
{
public:
    // What a square shows with the number of stroke k.
    enum class Shown
    {
        Everything, // the model: every stroke and every number
        UpToItsOwn  // a step: strokes 1 to k and the one number
    };

    // In frame pixels: the strokes' pen, the square (the clip's box), the room kept inside its
    // frame and around any ink.
    PaperNumberPlacer(double penWidth, QRectF square, double frameRoom, double inkRoom);

    struct Placed
    {
        qsizetype font = 0; // the first of the fonts in which every number found room
        QList<NumberPlacer::Placement> numbers;
    };
    // Tries the fonts in turn, the largest first. Throws Exception if some number has nowhere to
    // go in any of them.
    Placed place(const QList<StrokeTrace> &strokes, const QList<QFont> &fonts, Shown shown) const;

private:
    double m_penWidth = 0;
    QRectF m_square;
    double m_frameRoom = 0;
    double m_inkRoom = 0;
};
