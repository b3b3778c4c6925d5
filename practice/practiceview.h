#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>

// The practice's picture over the video panel: a layer painted by its owner, the learner's ink on
// it, and the model stroke running as a hint. It reports the pointer and draws what it is told.
// Only mouse events draw: Qt makes them from touch and from a tablet's pen that is not handled
// as such, so each of those draws once.
class PracticeView final : public QWidget
{
    Q_OBJECT

public:
    explicit PracticeView(QWidget *panel);

    void setLayer(const QImage &layer);
    // Where the pointer becomes a cross, in the view's pixels; empty: nowhere.
    void setBox(const QRectF &box);
    void setInk(const QPolygonF &ink);
    void addInk(QPointF point);
    // A path in frame pixels (twice the view's) painted over everything; empty: none.
    void setOverlay(const QPainterPath &path, const QColor &color);

    const QImage &layer() const { return m_layer; }
    const QPolygonF &ink() const { return m_ink; }

signals:
    void pressed(QPointF position);
    void moved(QPointF position);
    void released(QPointF position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateCursor(QPointF position);

    QImage m_layer;
    QRectF m_box;
    QPolygonF m_ink;
    QPainterPath m_overlay;
    QColor m_overlayColor;
};
