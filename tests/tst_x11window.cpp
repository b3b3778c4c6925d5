#include "application.h"
#include "fmain.h"
#include "mediaplayer.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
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

    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
    QStringList m_errors;
};

void X11WindowTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_qs);
    QVERIFY(QDir::setCurrent(m_dir.path()));
    Application::SetErrorPresenter(
        [this](const QString &caption, const QString &text) { m_errors << caption << text; });
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTest::qWait(300);
}

QImage X11WindowTest::grabWindow() const
{
    return m_form->screen()->grabWindow(m_form->winId()).toImage();
}

void X11WindowTest::mappedClientAreaIsTheWindowsOwnSize()
{
    // What the X server holds for the window, not what the widget believes.
    QCOMPARE(grabWindow().size(), QSize(643, 567));
    QCOMPARE(m_form->windowHandle()->geometry().size(), QSize(643, 567));
}

void X11WindowTest::screenshotsOfTheWindowAndAShowing()
{
    const QString out = qEnvironmentVariable("SUMIRO_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(QDir().mkpath(out));
    m_form->lbKata->setCurrentRow(5); // カ
    // Painted now, or the grab shows the entry picked at random when the window opened.
    m_form->lbKata->viewport()->repaint();
    QVERIFY(grabWindow().save(out + QStringLiteral("/window.png")));

    m_form->Button1->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_form->MediaPlayer1->PaintedFrameTime() >= 2700000, 15000);
    const QImage playing = grabWindow();
    QVERIFY(playing.save(out + QStringLiteral("/window-playing.png")));
    // The panel shows the clip: the writing box's white inside the panel, not the panel's face.
    const QPoint inside = m_form->Panel1->geometry().topLeft() + QPoint(20, 20);
    QVERIFY(QColor(playing.pixel(inside)).lightness() >= 250);
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Button1->isEnabled(), 15000);
}

void X11WindowTest::cleanupTestCase()
{
    m_form->close();
    m_form.reset();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u" | ")));
}

QTEST_MAIN(X11WindowTest)
#include "tst_x11window.moc"
