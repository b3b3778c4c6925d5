#include "fmain.h"
#include "mediaplayer.h"
#include "support/clipdecoder.h"
#include "support/edition.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

// The window on a real X server: the size the server maps, and screenshots of what a user sees.
class X11WindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mappedClientAreaIsTheWindowsOwnSize();
    void screenshotsOfTheWindowAndAShowing();
    void cleanupTestCase();

private:
    QImage grabWindow() const;

    WindowFixture m_window;
};

void X11WindowTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_qs);
    m_window.start();
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(300);
}

QImage X11WindowTest::grabWindow() const
{
    return m_window.form->screen()->grabWindow(m_window.form->winId()).toImage();
}

void X11WindowTest::mappedClientAreaIsTheWindowsOwnSize()
{
    // What the X server holds for the window, not what the widget believes.
    QCOMPARE(grabWindow().size(), QSize(643, 567));
    QCOMPARE(m_window.form->windowHandle()->geometry().size(), QSize(643, 567));
}

void X11WindowTest::screenshotsOfTheWindowAndAShowing()
{
    const QString out = qEnvironmentVariable("SUMIRO_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(QDir().mkpath(out));
    // Named by the edition, so that one edition's pictures never overwrite another's.
    const QString stem = out + u"/window-"_qs + TestEdition::Name();
    m_window.form->lbKata->setCurrentRow(5); // カ, か
    // Painted now, or the grab shows the entry picked at random when the window opened.
    m_window.form->lbKata->viewport()->repaint();
    QVERIFY(grabWindow().save(stem + QStringLiteral(".png")));

    m_window.form->Button1->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_window.form->MediaPlayer1->PaintedFrameTime() >= 2700000, 15000);
    const QImage playing = grabWindow();
    QVERIFY(playing.save(stem + QStringLiteral("-playing.png")));
    // The panel shows the clip: the writing box's white inside the panel, not the panel's face.
    const QPoint inside = m_window.form->Panel1->geometry().topLeft() + QPoint(20, 20);
    QVERIFY(QColor(playing.pixel(inside)).lightness() >= 250);
    QTRY_VERIFY_WITH_TIMEOUT(m_window.form->Button1->isEnabled(), 15000);
    // What played is the edition's own clip of the character picked.
    QCOMPARE(ClipDecoder::Title(m_window.dir->filePath(QStringLiteral("temp2.wmv"))),
             TestEdition::Kana(5));
}

void X11WindowTest::cleanupTestCase()
{
    m_window.finish();
}

QTEST_MAIN(X11WindowTest)
#include "tst_x11window.moc"
