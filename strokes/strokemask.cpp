/*
 * Draws the stroke once into a grey image and turns it into running totals, from which inkIn()
 * counts the inked pixels of a rectangle without visiting them.
 */
#include "strokemask.h"

#include <QImage>
#include <QPainter>

StrokeMask::StrokeMask(const StrokeTrace &stroke, double width, Edge edge, const QRect &limits)
{
    const double reach = width / 2 + 2;
    m_bounds = stroke.path().boundingRect().adjusted(-reach, -reach, reach, reach).toAlignedRect();
    if (!limits.isEmpty())
        m_bounds = m_bounds.intersected(limits);
    // One more column and row than the pixels: they stay zero, so the sums need no special case at
    // the top and left edges.
    m_width = m_bounds.width() + 1;
    m_sums.assign(std::size_t(m_width) * std::size_t(m_bounds.height() + 1), 0);
    if (m_bounds.isEmpty())
        return;
    QImage mask(m_bounds.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, edge == Edge::Smoothed);
    painter.translate(-m_bounds.topLeft());
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(stroke.path());
    painter.end();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *line = mask.constScanLine(y);
        int row = 0;
        for (int x = 0; x < mask.width(); ++x) {
            row += line[x] != 0;
            at(x + 1, y + 1) = at(x + 1, y) + row;
        }
    }
}

int StrokeMask::inkIn(const QRect &rect) const
{
    const QRect r = rect.intersected(m_bounds).translated(-m_bounds.topLeft());
    if (r.isEmpty())
        return 0;
    // right() and bottom() are the last pixels inside, hence the + 1.
    return at(r.right() + 1, r.bottom() + 1) - at(r.left(), r.bottom() + 1) -
           at(r.right() + 1, r.top()) + at(r.left(), r.top());
}
