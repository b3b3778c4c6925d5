/*
 * Drives the practice window with real X pointer events, first tracing a kana over its model and
 * then writing it again from memory, smaller and in a corner. After each stroke the test waits for
 * the session's count of due strokes to advance, since the events arrive through the server and
 * not by a direct call. The window fixture and the hand are shared from initTestCase to
 * cleanupTestCase.
 */
#include "fmain.h"
#include "kanatable.h"
#include "practice.h"
#include "practicesession.h"
#include "practicetexts.h"
#include "practiceview.h"
#include "strokechecker.h"
#include "strokedata.h"
#include "support/hands.h"
#include "support/tracemaker.h"
#include "support/windowfixture.h"
#include "support/x11hand.h"

#include <QDir>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <optional>

// Writing from memory on a real X server, the strokes coming as the server's own pointer events
// (XTest): a kana traced, then written small in a corner of the box, and the screenshots of it in
// progress and of its end.
class X11MemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kanaWrittenFromMemoryIsAccepted();
    void cleanupTestCase();

private:
    WindowFixture m_window;
    // Empty until initTestCase has confirmed the platform; it is built on m_window, which is
    // declared first and so destroyed last.
    std::optional<X11Hand> m_hand;
};

void X11MemoryTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_qs);
    m_hand.emplace(m_window);
    QVERIFY2(m_hand->error().isEmpty(), qPrintable(m_hand->error()));
    m_window.start();
}

void X11MemoryTest::kanaWrittenFromMemoryIsAccepted()
{
    constexpr int kClip = 6; // カ, か
    // List rows count from 0, so clip 6 is row 5.
    m_window.form->lbKata->setCurrentRow(kClip - 1);
    m_window.form->Button1->click();
    m_window.waitForCompletion();
    Practice &practice = m_window.form->practice();
    const StrokeChecker strokes(StrokeData::Of(kClip));
    for (qsizetype i = 0; i < strokes.strokeCount(); ++i) {
        TraceMaker hand(quint32(400 + i));
        m_hand->draw(hand.trace(strokes.line(i)));
        QTRY_COMPARE(practice.session()->due(), i + 1);
    }
    QCOMPARE(practice.state(), Practice::State::Practising);
    QCOMPARE(practice.text(), QString::fromUtf16(PracticeTexts::kDone) + u' ' +
                                  QString::fromUtf16(PracticeTexts::kFromMemoryInvite));
    QTest::qWait(PracticeSession::kQuietMs + 100);

    // The kana small in the lower right corner, at 60 % of its size, by a hand's trace.
    Hands::Kana traced;
    for (qsizetype i = 0; i < strokes.strokeCount(); ++i)
        traced.append(TraceMaker(quint32(500 + i)).trace(strokes.line(i)));
    // All strokes are scaled and moved in one call, which keeps their places relative to each
    // other.
    const Hands::Kana placed = Hands::PlacedAt(traced, 0.6, QPointF(1, 1));
    const qsizetype last = placed.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        m_hand->draw(placed[i]);
        // The count starts again from 0 for the writing from memory, so it reads 1 after the first
        // stroke.
        QTRY_COMPARE(practice.session()->due(), i + 1);
        QCOMPARE(practice.state(), Practice::State::FromMemory);
    }
    // Split at size / 2: of 9 points the first 4 are drawn here and the other 5 after the
    // screenshot, none lost or repeated.
    const QPolygonF half = placed[last].first(placed[last].size() / 2);
    m_hand->draw(half, false);
    // Wait for the ink to reach the pointer's last position, so that the screenshot shows the
    // whole half stroke.
    QTRY_VERIFY(practice.view()->inkBounds().contains(Practice::FromStrokeBox(half.last())));
    QTest::qWait(100);
    QVERIFY(m_hand->save(u"memory"_qs));
    for (const QPointF &point : placed[last].sliced(placed[last].size() / 2))
        m_hand->pointerTo(point);
    // Releasing the button ends the stroke, and only then can the session become complete.
    m_hand->button(false);
    QTRY_VERIFY(practice.session()->complete());
    // The text is now kDone alone, without the invitation that followed it after the tracing.
    QCOMPARE(practice.text(), QString::fromUtf16(PracticeTexts::kDone));
    QCOMPARE(m_window.form->Panel1->accessibleDescription(),
             QString::fromUtf16(PracticeTexts::kDone));
    QTest::qWait(100);
    QVERIFY(m_hand->save(u"memory-done"_qs));
}

void X11MemoryTest::cleanupTestCase()
{
    m_window.finish();
    m_hand.reset();
}

QTEST_MAIN(X11MemoryTest)
#include "tst_x11memory.moc"
