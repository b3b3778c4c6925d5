#include "kanapainter.h"

#include "clipscene.h"
#include "exception.h"
#include "strokedata.h"

#include <QPainter>

#include <algorithm>

namespace {

// The clip's number size; a paper number must fit where the clip's would, or it shrinks.
constexpr double kClipNumberPixels = 52;

} // namespace

KanaPainter::KanaPainter(const QList<Stroke> &strokes, double numberScale)
    : m_strokes(ClipScene::inFrame(strokes))
{
    // Big numbers crowd kana of many close strokes: step down to the clip's own size.
    for (double scale = numberScale;; scale = std::max(1.0, scale * 0.8)) {
        m_numberFont = ClipScene::sceneFont(kClipNumberPixels * scale, QFont::Bold);
        try {
            m_numbers = ClipScene::placeNumbers(m_strokes, m_numberFont);
            return;
        } catch (const Exception &) {
            if (scale <= 1)
                throw;
        }
    }
}

KanaPainter KanaPainter::forClip(int clipNumber, double numberScale)
{
    return KanaPainter(StrokeData::Of(clipNumber), numberScale);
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
    // The clip's dashes, three to one of a line six-fifths as long: twelve or so to a side.
    QPen cross(ClipScene::colour(ClipScene::Colour::Cross), lineWidth, Qt::CustomDashLine,
               Qt::FlatCap);
    const double dash = square.width() / 40 / lineWidth;
    cross.setDashPattern({dash * 1.5, dash});
    painter.setPen(cross);
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = square.center();
    painter.drawLine(QPointF(centre.x(), square.top()), QPointF(centre.x(), square.bottom()));
    painter.drawLine(QPointF(square.left(), centre.y()), QPointF(square.right(), centre.y()));
    painter.setPen(QPen(ClipScene::colour(ClipScene::Colour::Border), lineWidth, Qt::SolidLine,
                        Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(square);
    painter.restore();
}

void KanaPainter::paintStrokes(QPainter &painter, const QRectF &square, qsizetype from,
                               qsizetype to, const QColor &colour) const
{
    painter.save();
    painter.setTransform(toSquare(square), true);
    painter.setPen(QPen(colour, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, m_strokes.size()); ++i)
        painter.drawPath(m_strokes[i].path());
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
