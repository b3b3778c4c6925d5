#include "kanapainter.h"

#include "clipscene.h"
#include "strokedata.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The clip's number size; a paper number shrinks from its own size to this share of it before
// it gives up.
constexpr double kClipNumberPixels = 52;
constexpr double kLeastNumberShare = 0.5;
// Room kept between a number's ink and any other: a copier's blur and a child's eye need it.
constexpr double kNumberRoomMm = 0.3;

// Frames and crosses in inks a copier's 50 % threshold keeps, calm on screen by their width.
const QColor kFrame(70, 70, 70);
const QColor kCross(100, 100, 100);

// The pen of a stroke length pixels long, at mm millimetres a pixel on paper. Dashes and dots are
// spaced to the stroke, so that each of its ends has one: a child sees where it starts and stops.
// On small squares a copier's blur would close the gaps between dots and eat thin lines: the
// gaps shrink and the lines keep a least width.
QPen StrokePen(const QColor &colour, KanaPainter::Line line, double strokeLength, double mm)
{
    QPen pen(colour, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const double width = ClipScene::kPenWidth;
    // A little short of our measure of the stroke: the dasher's own may be shorter.
    const double length = strokeLength * 0.97;
    const double leastGap = 0.3 * width;
    const double gapRoom = width - 0.3 / mm;
    // Dash patterns count in pen widths, and round caps add half a width to each end.
    switch (line) {
    case KanaPainter::Line::Solid:
        break;
    case KanaPainter::Line::Dashed: {
        const double dash = 2 * width;
        const double gap = std::clamp(gapRoom, leastGap, 0.6 * width);
        const double dashes = std::max(1.0, std::round((length + gap) / (dash + gap)));
        const double drawn = (length - (dashes - 1) * gap) / dashes;
        pen.setDashPattern({std::max(0.01, drawn / width - 1), gap / width + 1});
        break;
    }
    case KanaPainter::Line::Dotted: {
        const double gap = std::clamp(gapRoom, leastGap, 0.6 * width);
        const double spaces = std::max(1.0, std::round(length / (width + gap)));
        pen.setDashPattern({0.01, length / spaces / width - 0.01});
        break;
    }
    case KanaPainter::Line::Thin:
        pen.setWidthF(std::max(0.35 * width, 0.15 / mm));
        break;
    }
    return pen;
}

double FramePixels(double mm, double squareMm)
{
    return mm / squareMm * ClipScene::kBox.width();
}

} // namespace

KanaPainter::KanaPainter(const QList<Stroke> &strokes, const Numbers &numbers)
    : m_strokes(ClipScene::inFrame(strokes))
{
    const double room = FramePixels(kNumberRoomMm, numbers.squareMm);
    const PaperNumberPlacer placer(ClipScene::kPenWidth, ClipScene::kBox,
                                   FramePixels(numbers.frameMm / 2, numbers.squareMm) + room, room);
    // Big numbers crowd kana of many close strokes: step down, never below the share.
    QList<QFont> fonts;
    for (double scale = numbers.scale; scale >= numbers.scale * kLeastNumberShare; scale *= 0.85)
        fonts.append(ClipScene::sceneFont(kClipNumberPixels * scale, QFont::Bold));
    PaperNumberPlacer::Placed placed = placer.place(m_strokes, fonts, numbers.shown);
    m_numberFont = fonts[placed.font];
    m_numbers = std::move(placed.numbers);
}

KanaPainter KanaPainter::forClip(int clipNumber, const Numbers &numbers)
{
    return KanaPainter(StrokeData::Of(clipNumber), numbers);
}

QTransform KanaPainter::toSquare(const QRectF &square)
{
    const double scale = square.width() / ClipScene::kBox.width();
    return QTransform::fromTranslate(square.left(), square.top())
        .scale(scale, scale)
        .translate(-ClipScene::kBox.left(), -ClipScene::kBox.top());
}

void KanaPainter::paintBox(QPainter &painter, const QRectF &square, double lineWidth)
{
    painter.save();
    // Twelve or so dashes to a side, thinner than the frame.
    const double crossWidth = lineWidth * 0.6;
    QPen cross(kCross, crossWidth, Qt::CustomDashLine, Qt::FlatCap);
    const double dash = square.width() / 40 / crossWidth;
    cross.setDashPattern({dash * 1.5, dash});
    painter.setPen(cross);
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = square.center();
    painter.drawLine(QPointF(centre.x(), square.top()), QPointF(centre.x(), square.bottom()));
    painter.drawLine(QPointF(square.left(), centre.y()), QPointF(square.right(), centre.y()));
    painter.setPen(QPen(kFrame, lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(square);
    painter.restore();
}

void KanaPainter::paintStrokes(QPainter &painter, const QRectF &square, qsizetype from,
                               qsizetype to, const QColor &colour, Line line) const
{
    painter.save();
    painter.setTransform(toSquare(square), true);
    painter.setBrush(Qt::NoBrush);
    const QTransform toDevice = painter.combinedTransform();
    const double mm =
        std::hypot(toDevice.m11(), toDevice.m12()) / painter.device()->logicalDpiX() * 25.4;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, m_strokes.size()); ++i) {
        painter.setPen(StrokePen(colour, line, m_strokes[i].length(), mm));
        painter.drawPath(m_strokes[i].path());
    }
    painter.restore();
}

void KanaPainter::paintNumber(QPainter &painter, const QRectF &square, qsizetype stroke,
                              const QColor &colour) const
{
    painter.save();
    painter.setTransform(toSquare(square), true);
    painter.setFont(m_numberFont);
    painter.setPen(colour);
    const NumberPlacer::Placement &number = m_numbers[stroke];
    painter.drawText(number.baseline, number.text);
    painter.restore();
}

void KanaPainter::paintStarts(QPainter &painter, const QRectF &square, const QColor &colour) const
{
    painter.save();
    painter.setTransform(toSquare(square), true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double radius = ClipScene::kPenWidth * 0.8;
    for (const StrokeTrace &stroke : m_strokes)
        painter.drawEllipse(stroke.start(), radius, radius);
    painter.restore();
}
