#pragma once

#include "fmain.h"
#include "practice.h"
#include "support/edition.h"
#include "support/windowfixture.h"
#include "support/xtestpointer.h"

#include <QDir>
#include <QFrame>
#include <QPolygonF>
#include <QScreen>
#include <QTest>

// A hand over the real window's practice box on a real X server: lines in KanjiVG's 109-unit box
// drawn with the server's own pointer (XTest), as its events come, and the window's screenshots.
class X11Hand
{
public:
    explicit X11Hand(WindowFixture &window) : m_window(window) {}

    // Empty when the pointer is usable, else why not.
    QString error() const { return m_pointer.error(); }

    void pointerTo(QPointF strokeBoxPoint)
    {
        m_pointer.moveTo(
            m_window.form->Panel1->mapToGlobal(Practice::FromStrokeBox(strokeBoxPoint).toPoint()));
        // As a hand moves: the server's events come one by one, each handled before the next.
        QTest::qWait(4);
    }

    void button(bool down)
    {
        m_pointer.setButton(down);
        QTest::qWait(30);
    }

    // The line pressed, moved along and (unless told) released.
    void draw(const QPolygonF &line, bool release = true)
    {
        pointerTo(line.first());
        QTest::qWait(30);
        button(true);
        for (const QPointF &point : line)
            pointerTo(point);
        if (release)
            button(false);
    }

    // The window as the screen shows it, named by the edition so that one edition's pictures never
    // overwrite another's.
    bool save(const QString &name) const
    {
        const QString out = qEnvironmentVariable("SUMIRO_SCREENSHOT_DIR", QDir::tempPath());
        const QImage shot = m_window.form->screen()->grabWindow(m_window.form->winId()).toImage();
        return QDir().mkpath(out) &&
               shot.save(out + u'/' + name + u'-' + TestEdition::Name() + QStringLiteral(".png"));
    }

private:
    WindowFixture &m_window;
    XTestPointer m_pointer;
};
