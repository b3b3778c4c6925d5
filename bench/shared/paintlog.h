#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRect>

#include <functional>

class QWidget;

// Every paint of a widget, on one clock from the log's making: a paint event seen here has been
// painted once its delivery returns. With a probe of the picture the widget shows (any number
// that changes with it), a paint of the same picture again (under a hovered button, say) is
// told from a new one.
class PaintLog final : public QObject
{
public:
    using Probe = std::function<qint64()>;

    // mark: any further number to keep with each paint (the frame a replay shows, say).
    explicit PaintLog(QWidget &widget, Probe picture = {}, Probe mark = {});
    ~PaintLog() override;

    struct Paint
    {
        double ms;      // when the paint ended
        double paintMs; // how long it took
        qint64 picture;
        qint64 mark;
        QRect area; // what was painted, in the widget's pixels
    };
    const QList<Paint> &paints() const { return m_paints; }
    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    enum class Until
    {
        AnyPaint,
        NewPicture, // a picture other than the one shown when the action began
    };
    // Runs the action (a pointer's motion, a button let go), then the event loop until the widget
    // has painted and flushed that paint: the milliseconds it took, or -1 after timeoutMs.
    double timeToPaint(const std::function<void()> &action, Until until = Until::AnyPaint,
                       int timeoutMs = 500);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_widget;
    Probe m_picture;
    Probe m_mark;
    QElapsedTimer m_clock;
    QList<Paint> m_paints;
};
