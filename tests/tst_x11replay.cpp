#include "fmain.h"
#include "practice.h"
#include "practiceview.h"
#include "replay.h"
#include "replaycontrols.h"
#include "replaypanel.h"
#include "strokechecker.h"
#include "strokedata.h"
#include "support/edition.h"
#include "support/tracemaker.h"
#include "support/windowfixture.h"
#include "support/xtestpointer.h"

#include <QDir>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <optional>

// The replay's controls pressed with the X server's own pointer (XTest), the box refusing that
// pointer's ink while a replay runs, and the screenshot of the panel stepping through a kana.
class X11ReplayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsTakeTheXTestPointer();
    void cleanupTestCase();

private:
    void click(QWidget *widget);
    void pointerTo(QPointF strokeBoxPoint);
    void button(bool down);
    void save(const QString &name) const;
    Replay &replay() const { return m_window.form->practice().replay()->replay(); }
    ReplayControls &controls() const { return *m_window.form->practice().replay()->controls(); }

    WindowFixture m_window;
    std::optional<XTestPointer> m_pointer;
};

void X11ReplayTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_qs);
    m_pointer.emplace();
    QVERIFY2(m_pointer->error().isEmpty(), qPrintable(m_pointer->error()));
    m_window.start();
}

void X11ReplayTest::click(QWidget *widget)
{
    QVERIFY(widget->isVisible() && widget->isEnabled());
    m_pointer->moveTo(widget->mapToGlobal(widget->rect().center()));
    QTest::qWait(30);
    button(true);
    button(false);
}

void X11ReplayTest::pointerTo(QPointF strokeBoxPoint)
{
    m_pointer->moveTo(
        m_window.form->Panel1->mapToGlobal(Practice::FromStrokeBox(strokeBoxPoint).toPoint()));
    QTest::qWait(4);
}

void X11ReplayTest::button(bool down)
{
    m_pointer->setButton(down);
    QTest::qWait(30);
}

void X11ReplayTest::save(const QString &name) const
{
    const QString out = qEnvironmentVariable("SUMIRO_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(QDir().mkpath(out));
    // Named by the edition, so that one edition's pictures never overwrite another's.
    const QString edition = u'-' + TestEdition::Name();
    const QImage shot = m_window.form->screen()->grabWindow(m_window.form->winId()).toImage();
    QVERIFY(shot.save(out + u'/' + name + edition + QStringLiteral(".png")));
}

void X11ReplayTest::controlsTakeTheXTestPointer()
{
    constexpr int kKa = 5; // カ, か
    m_window.form->lbKata->setCurrentRow(kKa);
    click(m_window.form->Button1);
    QTRY_VERIFY(!m_window.form->Button1->isEnabled());
    QVERIFY(!controls().isVisible());
    m_window.waitForCompletion();
    Practice &practice = m_window.form->practice();
    QTRY_VERIFY(controls().isVisible());

    // A replay, and a stroke drawn in the box meanwhile: no ink, no practice.
    click(controls().replayButton());
    QTRY_COMPARE(replay().phase(), Replay::Phase::Playing);
    const StrokeChecker strokes(StrokeData::Of(kKa + 1));
    TraceMaker hand(5);
    const QPolygonF trace = hand.trace(strokes.line(0));
    pointerTo(trace.first());
    button(true);
    for (const QPointF &point : trace)
        pointerTo(point);
    QVERIFY(practice.view()->inkBounds().isEmpty());
    button(false);
    QCOMPARE(practice.state(), Practice::State::Replaying);
    click(controls().pauseButton());
    QTRY_COMPARE(replay().phase(), Replay::Phase::Paused);
    click(controls().pauseButton());
    QTRY_COMPARE(replay().phase(), Replay::Phase::Playing);

    // At its end, back to the clean sheet, then the first stroke: the screenshot.
    QTRY_COMPARE_WITH_TIMEOUT(replay().phase(), Replay::Phase::Idle, 10000);
    const qsizetype n = strokes.strokeCount();
    for (qsizetype i = 0; i < n; ++i) {
        click(controls().backButton());
        QTRY_COMPARE(replay().shown(), n - 1 - i);
    }
    QVERIFY(!controls().backButton()->isEnabled());
    click(controls().forwardButton());
    QTRY_COMPARE(replay().phase(), Replay::Phase::Stepped);
    QCOMPARE(replay().shown(), 1);
    // Away from the controls, so that none is lit up by the hover.
    m_pointer->moveTo(m_window.form->lbKata->mapToGlobal(QPoint(2, 2)));
    QTest::qWait(200);
    save(u"replay-step"_qs);

    // From the stepped panel the first press in the box starts a practice.
    TraceMaker learner(6);
    const QPolygonF first = learner.trace(strokes.line(0));
    pointerTo(first.first());
    button(true);
    for (const QPointF &point : first)
        pointerTo(point);
    button(false);
    QTRY_COMPARE(practice.state(), Practice::State::Practising);
    QTRY_COMPARE(practice.session()->due(), 1);
    QVERIFY(!controls().isVisible());
}

void X11ReplayTest::cleanupTestCase()
{
    m_window.finish();
    m_pointer.reset();
}

QTEST_MAIN(X11ReplayTest)
#include "tst_x11replay.moc"
