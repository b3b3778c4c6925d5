#include "fmain.h"
#include "kanatable.h"
#include "practice.h"
#include "practicetexts.h"
#include "practiceview.h"
#include "strokechecker.h"
#include "strokedata.h"
#include "support/edition.h"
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

#include <algorithm>
#include <optional>

// A practice on a real X server, its strokes coming as the server's own pointer events (XTest),
// and the screenshots of a practice in progress and of its end.
class X11PracticeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void strokesFromTheXTestPointerAreAccepted();
    void anotherTypefacesStrokesCompleteAKana();
    void hintRunsOverTheRefusedTries();
    void cleanupTestCase();

private:
    WindowFixture m_window;
    std::optional<X11Hand> m_hand;
};

void X11PracticeTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_qs);
    m_hand.emplace(m_window);
    QVERIFY2(m_hand->error().isEmpty(), qPrintable(m_hand->error()));
    m_window.start();
}

void X11PracticeTest::strokesFromTheXTestPointerAreAccepted()
{
    m_window.form->lbKata->setCurrentRow(5); // カ, か
    m_window.form->Button1->click();
    m_window.waitForCompletion();
    Practice &practice = m_window.form->practice();
    QCOMPARE(practice.state(), Practice::State::Invited);

    const StrokeChecker strokes(StrokeData::Of(6));
    const qsizetype last = strokes.strokeCount() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        TraceMaker hand(quint32(100 + i));
        m_hand->draw(hand.trace(strokes.line(i)));
        QTRY_COMPARE(practice.session()->due(), i + 1);
    }
    // The last stroke half drawn, the pen still down: the ink follows the X pointer.
    TraceMaker hand(200);
    const QPolygonF lastTrace = hand.trace(strokes.line(last));
    const QPolygonF half = lastTrace.first(lastTrace.size() / 2);
    m_hand->draw(half, false);
    QTRY_VERIFY(practice.view()->inkBounds().contains(Practice::FromStrokeBox(half.last())));
    QTest::qWait(100);
    QVERIFY(m_hand->save(u"practice"_qs));
    for (const QPointF &point : lastTrace.sliced(lastTrace.size() / 2))
        m_hand->pointerTo(point);
    m_hand->button(false);
    QTRY_VERIFY(practice.session()->complete());
    QCOMPARE(practice.text(), QString::fromUtf16(PracticeTexts::kDone) + u' ' +
                                  QString::fromUtf16(PracticeTexts::kFromMemoryInvite));
    QCOMPARE(m_window.form->Panel1->accessibleDescription(),
             QString::fromUtf16(PracticeTexts::kDone) + u'。' +
                 QString::fromUtf16(PracticeTexts::kFromMemoryInvite));
    QTest::qWait(100);
    QVERIFY(m_hand->save(u"practice-done"_qs));
}

// A kana written with a textbook-like pencil hand's strokes, not KanjiVG's, at a hand's pace.
void X11PracticeTest::anotherTypefacesStrokesCompleteAKana()
{
    // The first of カ イ (か い) that the pencil hand of Klee One has: a textbook's own shapes.
    const QString typeface = u"Klee One"_qs;
    int clip = 0;
    for (const int n : {6, 2})
        if (clip == 0 && !Hands::OfTypeface(typeface, KanaRowOf(n).kana).isEmpty())
            clip = n;
    if (clip == 0)
        QSKIP("the fixture holds neither kana in Klee One");
    const Hands::Kana hand = Hands::OfTypeface(typeface, KanaRowOf(clip).kana);
    m_window.form->lbKata->setCurrentRow(clip - 1);
    m_window.form->Button1->click();
    m_window.waitForCompletion();
    Practice &practice = m_window.form->practice();
    QCOMPARE(practice.state(), Practice::State::Invited);
    QCOMPARE(practice.session()->strokeCount(), hand.size());
    for (qsizetype i = 0; i < hand.size(); ++i) {
        m_hand->draw(hand[i]);
        QTRY_VERIFY2(
            practice.session()->due() == i + 1 || practice.session()->complete(),
            qPrintable(typeface + QStringLiteral(": stroke %1: ").arg(i + 1) + practice.text()));
    }
    QTRY_VERIFY(practice.session()->complete());
    QCOMPARE(m_window.form->Panel1->accessibleDescription(),
             QString::fromUtf16(PracticeTexts::kDone) + u'。' +
                 QString::fromUtf16(PracticeTexts::kFromMemoryInvite));
    QTest::qWait(100);
    QVERIFY(m_hand->save(u"practice-typeface"_qs));
}

// Three tries at the second stroke written from its end: the model's stroke runs in red over the
// last of them, which fades, and the stroke's start is marked.
void X11PracticeTest::hintRunsOverTheRefusedTries()
{
    m_window.form->lbKata->setCurrentRow(5); // カ, か
    m_window.form->Button1->click();
    m_window.waitForCompletion();
    Practice &practice = m_window.form->practice();
    const StrokeChecker strokes(StrokeData::Of(6));
    TraceMaker hand(300);
    m_hand->draw(hand.trace(strokes.line(0)));
    QTRY_COMPARE(practice.session()->due(), 1);
    for (int i = 0; i < PracticeSession::kHintAfter; ++i) {
        QPolygonF back = hand.trace(strokes.line(1));
        std::reverse(back.begin(), back.end());
        m_hand->draw(back);
        QTRY_COMPARE(practice.session()->misses(), i + 1);
    }
    QCOMPARE(practice.text(), QString::fromUtf16(PracticeTexts::kHint));
    QTest::qWait(Practice::kHintRunMs + 200);
    QVERIFY(m_hand->save(u"practice-hint"_qs));
}

void X11PracticeTest::cleanupTestCase()
{
    m_window.finish();
    m_hand.reset();
}

QTEST_MAIN(X11PracticeTest)
#include "tst_x11practice.moc"
