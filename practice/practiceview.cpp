/*
 * Shows the practice as three levels, painted in order: the owner's layer, the ink from an image
 * of its own, and the overlay path. Setters store what they are given and ask for a repaint, of
 * the ink's area alone where only ink changed. Left-button events go out as signals in the view's
 * pixels; the view draws no ink by itself, so the receiver has to hand the points back through
 * setInk and addInk.
 */
#include "practiceview.h"

#include "clipscene.h"
#include "practicepicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QPen InkPen()
{
    return QPen(PracticePicture::kInk, PracticeView::kInkWidth, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin);
}

} // namespace

PracticeView::PracticeView(QWidget *panel) : QWidget(panel)
{
    setObjectName(QStringLiteral("Practice"));
    setGeometry(QRect(QPoint(0, 0), ClipScene::kFrameSize / 2));
    // Without tracking, moves would arrive only while a button is down, and the cursor could not
    // change on hovering.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void PracticeView::setLayer(const QImage &layer, QPointF at)
{
    m_layer = layer;
    m_layerAt = at;
    update();
}

void PracticeView::clear()
{
    m_layer = QImage();
    m_layerAt = {};
    // paintInk makes a new image when ink comes again, as a null one fails its size test. The
    // empty bounds keep clearInk and paintEvent off the null image.
    m_inkLayer = QImage();
    m_inkBounds = {};
    m_overlay = QPainterPath();
    update();
}

void PracticeView::layerPainted(const QRect &part)
{
    // Now: an update would wait for the window's next update request, up to a frame late.
    repaint(part);
}

void PracticeView::setBox(const QRectF &box)
{
    m_box = box;
    // The box can change under a resting pointer, which sends no move event. So this call may emit
    // pointerOverBox.
    updateCursor(mapFromGlobal(QCursor::pos()));
}

void PracticeView::setInk(const QPolygonF &ink)
{
    clearInk();
    if (!ink.isEmpty())
        paintInk(ink);
}

void PracticeView::addInk(QPointF point)
{
    // Empty bounds mean no ink, and m_inkEnd is then left over from an earlier stroke: the point
    // starts as a dot instead of being joined to it.
    if (m_inkBounds.isEmpty())
        paintInk({point});
    else
        paintInk({m_inkEnd, point});
}

void PracticeView::clearInk()
{
    if (m_inkBounds.isEmpty())
        return;
    update(m_inkBounds.toAlignedRect());
    QPainter painter(&m_inkLayer);
    // With the default mode, filling with a transparent colour would leave the old ink in place.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(m_inkBounds, Qt::transparent);
    m_inkBounds = {};
}

void PracticeView::paintInk(const QPolygonF &ink)
{
    const qreal ratio = devicePixelRatioF();
    if (m_inkLayer.size() != size() * ratio || m_inkLayer.devicePixelRatio() != ratio) {
        m_inkLayer = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_inkLayer.setDevicePixelRatio(ratio);
        m_inkLayer.fill(Qt::transparent);
    }
    QPainter painter(&m_inkLayer);
    painter.setRenderHint(QPainter::Antialiasing);
    if (ink.size() == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PracticePicture::kInk);
        painter.drawEllipse(ink.first(), kInkWidth / 2, kInkWidth / 2);
    } else {
        // Each piece with round caps: where two meet, the caps make the round join.
        painter.setPen(InkPen());
        painter.drawPolyline(ink);
    }
    // Half the pen's width reaches beyond the points, and 2 pixels more leave room for the
    // smoothed edge. The padding also gives a single dot bounds that are not empty, which the
    // tests for ink rely on.
    const double pad = kInkWidth / 2 + 2;
    const QRectF piece = ink.boundingRect().adjusted(-pad, -pad, pad, pad);
    m_inkBounds |= piece;
    m_inkEnd = ink.last();
    // Only the new piece: a repaint of the whole panel on every motion would lag the pen.
    update(piece.toAlignedRect());
}

void PracticeView::setOverlay(const QPainterPath &path, const QColor &color)
{
    m_overlay = path;
    m_overlayColor = color;
    update();
}

void PracticeView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    if (!m_layer.isNull())
        painter.drawImage(m_layerAt, m_layer);
    if (!m_inkBounds.isEmpty())
        painter.drawImage(QPointF(0, 0), m_inkLayer);
    if (!m_overlay.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The path is in frame pixels, twice the view's. The scale halves the pen too, so
        // kPenWidth comes out as wide as the ink. It follows the images, which are placed in view
        // pixels.
        painter.scale(0.5, 0.5);
        painter.setPen(
            QPen(m_overlayColor, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(m_overlay);
    }
}

void PracticeView::updateCursor(QPointF position)
{
    const bool over = m_box.contains(position);
    if (over)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
    // Only on the way in: further moves inside the box emit nothing until the pointer has been
    // seen outside it.
    if (over && !m_overBox)
        emit pointerOverBox();
    m_overBox = over;
}

void PracticeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit pressed(event->position());
}

void PracticeView::mouseMoveEvent(QMouseEvent *event)
{
    updateCursor(event->position());
    // A move event names no single button as its cause, so the held ones are tested.
    if (event->buttons() & Qt::LeftButton)
        emit moved(event->position());
}

void PracticeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit released(event->position());
}
