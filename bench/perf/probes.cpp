/*
 * Watches and drives a window from outside, by reading screen pixels and sending clicks through
 * xdotool. Places are worked out from the layout constants and a centred origin; the X server is
 * never asked where the window is, so a window lying elsewhere would be missed. The waits poll
 * with a time limit, and painted is the test that both the start-up timing and waitGone rest on.
 */
#include "probes.h"

#include "windowlayout.h"

#include <string>
#include <thread>

namespace Perf {

namespace {

constexpr QRect kList = WindowLayout::kList;
constexpr QSize kCell = WindowLayout::kListCell;
// Whole rows only: the division drops a partial row, and the strip left under the last row is
// where the probe point lies.
constexpr int kListRows = kList.height() / kCell.height();

// The list's own sky blue, below its last row: there only once the window has been painted.
constexpr QPoint kListProbe{kList.center().x(),
                            (kList.top() + kListRows * kCell.height() + kList.bottom()) / 2};

} // namespace

Window::Window(const Screen &s)
    : origin((s.width() - WindowLayout::kClientSize.width()) / 2,
             (s.height() - WindowLayout::kClientSize.height()) / 2)
{
}

QPoint middle(const QRect &control)
{
    return control.topLeft() + QPoint(control.width() / 2, control.height() / 2);
}

// The list's thin frame moves its cells by far less than half a cell.
QPoint listEntry(int index)
{
    // With 16 rows, say, index 20 is column 1, row 4.
    const int column = index / kListRows, row = index % kListRows;
    return kList.topLeft() + QPoint(column * kCell.width() + kCell.width() / 2,
                                    row * kCell.height() + kCell.height() / 2);
}

bool painted(const Screen &s, const Window &w)
{
    const QPoint p = w.origin + kListProbe;
    return s.pixel(p.x(), p.y()) == WindowLayout::kListBase;
}

std::optional<double> startToFirstPaint(const Screen &s, const Window &w, const Child &child)
{
    while (!painted(s, w)) {
        // The limit counts from the child's start, not from this call.
        if (msSince(child.started) > 20000 || ended(child))
            return std::nullopt;
        // This pause and the pixel read's round trip bound how finely the start is timed.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return msSince(child.started);
}

void waitGone(const Screen &s, const Window &w)
{
    const auto start = Clock::now();
    while (painted(s, w) && msSince(start) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int captionInk(const Screen &s, const Window &w)
{
    const QRect button = WindowLayout::kShowButton.translated(w.origin);
    int ink = 0;
    // An unreadable rectangle comes back empty and so counts as no ink.
    for (uint32_t p : s.pixels(button.x(), button.y(), button.width(), button.height())) {
        // All three channels must be dark: 0x4f4f4f (79 each) counts, 0x505050 does not.
        if (((p >> 16) & 0xff) < 80 && ((p >> 8) & 0xff) < 80 && (p & 0xff) < 80)
            ++ink;
    }
    return ink;
}

void click(const Window &w, QPoint at)
{
    const QPoint p = w.origin + at;
    // --sync holds the click back until the pointer has moved.
    run({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(p.x()), std::to_string(p.y()),
         "click", "1"});
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto start = Clock::now();
    while (!done()) {
        if (msSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace Perf
