#pragma once

#include "stroketrace.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// What counts as ink in a rendered or decoded frame: the red of the stroke being drawn, or the
// near-black of a finished one. The shadow, the box and the margin text are lighter greys.
class Ink
{
public:
    static bool isRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; }
    static bool isDark(QRgb c) { return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90; }

    // The first inked pixel inside the rectangle, or (-1, -1).
    static QPoint first(const QImage &image, const QRect &within)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (int y = within.top(); y <= within.bottom(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            for (int x = within.left(); x <= within.right(); ++x) {
                if (isRed(line[x]) || isDark(line[x]))
                    return {x, y};
            }
        }
        return {-1, -1};
    }

    // Where a finished picture lacks the near-black ink along one of its strokes, looked at
    // every few pixels of each centre-line; empty where every stroke is inked all along.
    static QString missingAlong(const QImage &picture, const QList<StrokeTrace> &strokes)
    {
        constexpr double kStep = 8;
        for (const StrokeTrace &stroke : strokes) {
            for (double d = 0; d <= stroke.length(); d += kStep) {
                const QPoint p = stroke.pointAt(d).toPoint();
                if (!isDark(picture.pixel(p)))
                    return QStringLiteral("no ink at %1,%2").arg(p.x()).arg(p.y());
            }
        }
        return {};
    }
};
