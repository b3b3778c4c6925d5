#pragma once

#include "sheetoptions.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

// Where everything of a practice sheet goes on A4 portrait, in tenths of a millimetre from the
// paper's top-left corner. Each kana has a row (a column with SheetOptions::vertical) of its own:
// the model, one small square per stroke, three tracing squares and at least three empty ones,
// wrapping onto further lines when the squares are large; a kana's lines never split over pages.
class SheetLayout final
{
public:
    static constexpr QSizeF kPage{2100, 2970};

    struct Kana
    {
        int index = 0; // into the list of kana laid out
        QRectF model;
        QRectF label; // the stroke count (and reading) beside the model
        QList<QRectF> steps;
        QList<QRectF> tracing;
        QList<QRectF> empty;
    };
    using Page = QList<Kana>;

    // strokeCounts: the kana in order, each as its number of strokes.
    SheetLayout(const QList<int> &strokeCounts, const SheetOptions &options);

    const QList<Page> &pages() const { return m_pages; }
    bool vertical() const { return m_vertical; }

    // The parts of the page around the rows.
    static QRectF headingArea();
    static QRectF footerArea();
    static QRectF rowsArea();

private:
    QList<Page> m_pages;
    bool m_vertical = false;
};
