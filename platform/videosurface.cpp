/*
 * Paints the latest frame over the display widget at its top-left corner, unscaled, or black when
 * there is none. showFrame stores picture and time together, and paintEvent reports that time once
 * the picture is drawn.
 */
#include "videosurface.h"

#include <QPainter>

VideoSurface::VideoSurface(QWidget *display) : QWidget(display)
{
    setObjectName(QStringLiteral("VideoSurface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(display->accessibleName());
}

void VideoSurface::clear()
{
    m_picture = QImage();
    m_frameTime = -1;
    update();
}

void VideoSurface::showFrame(const QImage &picture, qint64 frameTime)
{
    m_picture = picture;
    m_frameTime = frameTime;
    // Unlike update(), repaint() does not merge successive frames into one paint.
    repaint();
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(QPointF(0, 0), m_picture);
    emit painted(m_frameTime);
}
