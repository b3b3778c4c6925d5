/*
 * Both waits run a nested event loop on the calling thread, so its timers and paints go on while
 * the caller stands still.
 */
#include "eventwait.h"

#include <QEventLoop>
#include <QTimer>

namespace EventWait {

bool For(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    look.start();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked afresh, so a condition met just as time ran out still counts.
    return condition();
}

void Ms(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace EventWait
