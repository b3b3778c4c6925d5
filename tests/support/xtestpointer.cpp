/*
 * Opens its own connection to the X server and sends pointer events through XTest. The connection
 * is kept only when the extension is there, so error() must be empty before a move or a press.
 */
#include "xtestpointer.h"

#include <QString>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestPointer::XTestPointer()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        m_error = QStringLiteral("no X display");
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        m_error = QStringLiteral("the X server has no XTest");
        return;
    }
    m_display = display;
}

XTestPointer::~XTestPointer()
{
    if (m_display)
        XCloseDisplay(static_cast<Display *>(m_display));
}

void XTestPointer::moveTo(QPoint global)
{
    auto *display = static_cast<Display *>(m_display);
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    // Without the flush the event could stay in Xlib's output buffer, as no reply is awaited.
    XFlush(display);
}

void XTestPointer::setButton(bool down)
{
    auto *display = static_cast<Display *>(m_display);
    XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
    XFlush(display);
}
