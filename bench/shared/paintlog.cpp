#include "paintlog.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QWidget>

PaintLog::PaintLog(QWidget &widget, Probe picture, Probe mark)
    : m_widget(widget), m_picture(std::move(picture)), m_mark(std::move(mark))
{
    m_clock.start();
    m_widget.installEventFilter(this);
}

PaintLog::~PaintLog()
{
    m_widget.removeEventFilter(this);
}

bool PaintLog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_widget || event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    // The paint itself first: what it showed is what the log keeps, at the time it was done.
    const QRect area = static_cast<QPaintEvent *>(event)->rect();
    const double start = now();
    const bool handled = static_cast<QObject &>(m_widget).event(event);
    const double end = now();
    m_paints.append({end, end - start, m_picture ? m_picture() : 0, m_mark ? m_mark() : 0, area});
    return handled;
}

double PaintLog::timeToPaint(const std::function<void()> &action, Until until, int timeoutMs)
{
    const qint64 shown = m_picture ? m_picture() : 0;
    qsizetype seen = m_paints.size();
    const double start = now();
    action();
    const auto painted = [&] {
        for (; seen < m_paints.size(); ++seen)
            if (until == Until::AnyPaint || m_paints[seen].picture != shown)
                return true;
        return false;
    };
    while (!painted()) {
        if (now() - start > timeoutMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // When the loop returns, not when the paint ended: the picture has been flushed to the
    // screen by then.
    return now() - start;
}
