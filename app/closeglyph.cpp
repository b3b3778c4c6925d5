/*
 * Paints a round-capped diagonal cross on a transparent 16x16 pixmap once per icon state: plain
 * red for normal, grey over a white copy for disabled.
 */
#include "closeglyph.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap drawGlyph(const QColor &cross, const QColor &shadow)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // QColor() is invalid and so means no shadow. The shadow is painted first, one pixel right and
    // down, so that the cross covers it.
    if (shadow.isValid()) {
        painter.setPen(QPen(shadow, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4.5, 4.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 4.5), QPointF(4.5, 12.5));
    }
    painter.setPen(QPen(cross, 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(11.5, 11.5));
    painter.drawLine(QPointF(11.5, 3.5), QPointF(3.5, 11.5));
    return pixmap;
}

} // namespace

QIcon CloseGlyph()
{
    QIcon icon;
    icon.addPixmap(drawGlyph(QColor(0xB0, 0x20, 0x20), QColor()), QIcon::Normal);
    icon.addPixmap(drawGlyph(QColor(0x80, 0x80, 0x80), QColor(0xFF, 0xFF, 0xFF)), QIcon::Disabled);
    return icon;
}
