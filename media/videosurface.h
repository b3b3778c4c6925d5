#pragma once

#include <QImage>
#include <QWidget>

// The child window the player draws its picture into, placed at the display rectangle inside the
// display window, which clips it. Hidden while it has no picture.
class VideoSurface final : public QWidget
{
    Q_OBJECT

public:
    explicit VideoSurface(QWidget *display);

    // No picture: hidden until the next one.
    void clear();
    // Shown and painted now: queued frames coming in a burst would otherwise merge into one paint.
    void showFrame(const QImage &picture, qint64 frameTime);
    qint64 frameTime() const { return m_frameTime; }

signals:
    // A picture reached the screen; frameTime is its clip time in microseconds.
    void painted(qint64 frameTime);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    qint64 m_frameTime = -1;
};
