#include "videosurface.h"

#include <QPainter>

VideoSurface::VideoSurface(QWidget *display) : QWidget(display)
{
    setObjectName(QStringLiteral("VideoSurface"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(display->accessibleName());
    // Shown with a clip's first picture, never before: the display window's own background
    // stays until then, with no black or other flash in between.
    hide();
}

void VideoSurface::clear()
{
    m_picture = QImage();
    m_frameTime = -1;
    hide();
}

void VideoSurface::showFrame(const QImage &picture, qint64 frameTime)
{
    m_picture = picture;
    m_frameTime = frameTime;
    if (isHidden())
        show();
    repaint();
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_picture);
    emit painted(m_frameTime);
}
