#pragma once

#include "sheetoptions.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

// Where everything of a practice sheet goes on the paper, portrait, in tenths of a millimetre
// from its top-left corner. Each kana has a row (a column with SheetOptions::vertical) of its
// own: the model, one small square per stroke, three tracing squares and at least three empty
// ones, wrapping onto further lines when the squares are large; a kana's lines never split over
// pages. Every line runs to the far margin: on the first, the room a square does not fill goes
// between the model, the steps and the tracing squares; further lines end at the margin, in
// step with the first line's squares.
class SheetLayout final
{
public:
    struct Kana
    {
        int index = 0; // into the list of kana laid out
        QRectF model;
        QRectF label; // the kana and its stroke count (and reading) beside the model
        QList<QRectF> steps;
        QList<QRectF> tracing; // in threes, each three fading
        QList<QRectF> empty;
    };
    using Page = QList<Kana>;

    // strokeCounts: the kana in order, each as its number of strokes.
    SheetLayout(const QList<int> &strokeCounts, const SheetOptions &options);

    const QList<Page> &pages() const { return m_pages; }
    bool vertical() const { return m_vertical; }
    QSizeF pageSize() const { return m_page; }

    // The side of the steps' squares beside a model of side square.
    static double stepSide(double square);

    // The parts of the page around the rows.
    QRectF headingArea() const;
    QRectF footerArea() const;
    QRectF rowsArea() const;

private:
    QSizeF m_page;
    QList<Page> m_pages;
    bool m_vertical = false;
};
