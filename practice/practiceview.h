#pragma once

#include "clipscene.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>

// The practice's picture over the video panel: a layer painted by its owner, the learner's ink on
// it, and the model stroke running as a hint. It reports the pointer and draws what it is told.
// The ink is painted into a layer of its own a piece at a time, so a motion costs the same at
// any length of the stroke.
// Only mouse events draw: Qt makes them from touch and from a tablet's pen that is not handled
// as such, so each of those draws once.
class PracticeView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kInkWidth =
        ClipScene::kPenWidth / 2; // the clips' pen, at the panel's scale

    explicit PracticeView(QWidget *panel);

    // The owner's picture, its top left at a point in the view's pixels; nothing elsewhere.
    void setLayer(const QImage &layer, QPointF at = {});
    // Nothing drawn and no picture kept, for while the view is hidden.
    void clear();
    // Where the pointer becomes a cross, in the view's pixels; empty: nowhere.
    void setBox(const QRectF &box);
    // The ink anew, in the view's pixels (a single point is a dot); empty: none.
    void setInk(const QPolygonF &ink);
    // The ink drawn on to a further point.
    void addInk(QPointF point);
    // A path in frame pixels (twice the view's) painted over everything; empty: none.
    void setOverlay(const QPainterPath &path, const QColor &color);

    const QImage &layer() const { return m_layer; }
    // The layer itself, for painting a part of it again without a copy of the whole; it lies at
    // the view's top left from then on. Then layerPainted.
    QImage &paintableLayer()
    {
        m_layerAt = {};
        return m_layer;
    }
    // That part (in the view's pixels) painted anew: shown now.
    void layerPainted(const QRect &part);
    // The ink's own layer, at the device pixel ratio, and where on it ink is.
    const QImage &inkLayer() const { return m_inkLayer; }
    const QRectF &inkBounds() const { return m_inkBounds; }

signals:
    // The pointer has come over the box: a press there may follow.
    void pointerOverBox();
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
    void clearInk();
    // Paints on the ink's layer and marks the piece for painting.
    void paintInk(const QPolygonF &ink);

    QImage m_layer;
    QPointF m_layerAt;
    QRectF m_box;
    bool m_overBox = false;
    QImage m_inkLayer;
    QRectF m_inkBounds;
    QPointF m_inkEnd;
    QPainterPath m_overlay;
    QColor m_overlayColor;
};
