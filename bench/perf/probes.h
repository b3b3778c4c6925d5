#pragma once

#include "child.h"
#include "screen.h"

#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

// What the harness looks at and clicks on in the main window (and the floor's), all in the
// window's own layout numbers.
namespace Perf {

// Where the window's client area lies: centred on the screen.
struct Window
{
    QPoint origin;
    explicit Window(const Screen &s);
};

// The middle of a control, in client pixels.
QPoint middle(const QRect &control);

// The middle of the list's entry at index (0 is the first), filled column by column.
QPoint listEntry(int index);

// Whether the window's pixels are on the screen.
bool painted(const Screen &s, const Window &w);

// Start-up: fork/exec to the first time the window's pixels are on the screen; none when the
// child ended or took too long.
std::optional<double> startToFirstPaint(const Screen &s, const Window &w, const Child &child);

// Waits (a while at most) until the last window has left the screen.
void waitGone(const Screen &s, const Window &w);

// Dark pixels of the show button's caption: many while enabled, none while greyed out.
int captionInk(const Screen &s, const Window &w);

// A real click at a point of the client area, through the X server.
void click(const Window &w, QPoint at);

bool waitUntil(const std::function<bool()> &done, int timeoutMs);

} // namespace Perf
