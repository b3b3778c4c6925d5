#include "practiceview.h"

#include "clipscene.h"
#include "practicepicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr double kInkWidth = ClipScene::kPenWidth / 2; // the clips' pen, at the panel's scale

QPen InkPen()
{
    return QPen(PracticePicture::kInk, kInkWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

PracticeView::PracticeView(QWidget *panel) : QWidget(panel)
{
    setObjectName(QStringLiteral("Practice"));
    setGeometry(QRect(QPoint(0, 0), ClipScene::kFrameSize / 2));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void PracticeView::setLayer(const QImage &layer)
{
    m_layer = layer;
    update();
}

void PracticeView::setBox(const QRectF &box)
{
    m_box = box;
    updateCursor(mapFromGlobal(QCursor::pos()));
}

void PracticeView::setInk(const QPolygonF &ink)
{
    m_ink = ink;
    update();
}

void PracticeView::addInk(QPointF point)
{
    const QPointF from = m_ink.isEmpty() ? point : m_ink.last();
    m_ink.append(point);
    // Only the new piece: a repaint of the whole panel on every motion would lag the pen.
    const double pad = kInkWidth / 2 + 2;
    update(QRectF(from, point).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect());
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
        painter.drawImage(QPointF(0, 0), m_layer);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_overlay.isEmpty()) {
        painter.save();
        painter.scale(0.5, 0.5);
        painter.setPen(
            QPen(m_overlayColor, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(m_overlay);
        painter.restore();
    }
    if (m_ink.size() == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(PracticePicture::kInk);
        painter.drawEllipse(m_ink.first(), kInkWidth / 2, kInkWidth / 2);
    } else if (m_ink.size() > 1) {
        painter.setPen(InkPen());
        painter.drawPolyline(m_ink);
    }
}

void PracticeView::updateCursor(QPointF position)
{
    if (m_box.contains(position))
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

void PracticeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit pressed(event->position());
}

void PracticeView::mouseMoveEvent(QMouseEvent *event)
{
    updateCursor(event->position());
    if (event->buttons() & Qt::LeftButton)
        emit moved(event->position());
}

void PracticeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit released(event->position());
}
