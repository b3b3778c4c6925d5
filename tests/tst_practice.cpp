#include "clipscene.h"
#include "fmain.h"
#include "kanatable.h"
#include "practice.h"
#include "practicepicture.h"
#include "practicetexts.h"
#include "practiceview.h"
#include "strokedata.h"
#include "support/edition.h"
#include "support/hands.h"
#include "support/tracemaker.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString Left(qsizetype strokes)
{
    return Text(PracticeTexts::kLeft).arg(strokes);
}

// A kana with a hane at the end of one stroke, and that stroke.
int HookedPosition()
{
    return TestEdition::Fact(u"hooked"_qs).value(0).toInt();
}
qsizetype HookedStroke()
{
    return TestEdition::Fact(u"hooked"_qs).value(1).toInt();
}
constexpr int kKaPosition = 5; // カ, か
constexpr int kKiPosition = 6; // キ, き: three strokes and more

QColor Pixel(const QImage &image, QPointF panelPoint)
{
    return image.pixelColor((panelPoint * image.devicePixelRatio()).toPoint());
}

bool IsRed(const QColor &c)
{
    return c.red() > 180 && c.green() < 120 && c.blue() < 120;
}

// The list position of the first of these kana the edition has.
int PositionOf(std::initializer_list<char16_t> kana)
{
    for (int n = 1; n <= RSMaxNum; ++n)
        if (std::find(kana.begin(), kana.end(), KanaRowOf(n).kana) != kana.end())
            return n - 1;
    return -1;
}

// The pixels a stroke of the clip's scene covers when drawn with the clips' pen, at the size and
// ratio of an image of the panel.
QList<QPoint> StrokeArea(int clip, qsizetype stroke, const QImage &like)
{
    QImage mask(like.size(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(like.devicePixelRatio());
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.scale(0.5, 0.5);
        painter.setPen(
            QPen(Qt::black, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(ClipScene::forClip(clip).strokes()[stroke].path());
    }
    QList<QPoint> area;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (qAlpha(mask.pixel(x, y)) == 255)
                area.append({x, y});
    return area;
}

double RedShare(const QImage &image, const QList<QPoint> &area)
{
    qsizetype red = 0;
    for (const QPoint &p : area)
        red += IsRed(image.pixelColor(p)) ? 1 : 0;
    return area.isEmpty() ? 0 : double(red) / double(area.size());
}

} // namespace

// Writing practice in the real window's panel, with the pointer's real events and the clips'
// real showings.
class PracticeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pointerIsIgnoredBeforeTheFirstShowing();
    void eachOutcome_data();
    void eachOutcome();
    void everyKindOfHandWritesAKana_data();
    void everyKindOfHandWritesAKana();
    void pictureShowsEachOutcome();
    void touchDrawsAsTheMouseDoes();
    void hintLiesOverTheRefusedInk();
    void startIsShownFromTheFirstRefusal_data();
    void startIsShownFromTheFirstRefusal();
    void overLongStrokeIsRefused_data();
    void overLongStrokeIsRefused();
    void inkLooksAsOneLine();
    void textsAreWholeInsideThePanel();
    void sheetIsDrawnAtTheScreensPixels();

private:
    Practice &practice() const { return m_window.form->practice(); }
    QFrame &panel() const { return *m_window.form->Panel1; }
    StrokeChecker checker() const
    {
        // The panel's kana, whatever the list shows.
        const int clip = practice().clipNumber();
        return StrokeChecker(StrokeData::Of(clip ? clip : m_window.form->lbKata->currentRow() + 1));
    }
    void show(int position, bool wait = true);
    // The drawn line, in the 109-unit box, as pointer events on whatever the panel has there.
    void draw(const QPolygonF &line, bool release = true);
    void step(const QString &step);
    QImage grab() const;

    WindowFixture m_window;
};

void PracticeTest::initTestCase()
{
    m_window.start();
}

void PracticeTest::cleanupTestCase()
{
    m_window.finish();
}

void PracticeTest::show(int position, bool wait)
{
    m_window.form->lbKata->setCurrentRow(position);
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    if (wait)
        m_window.waitForCompletion();
}

void PracticeTest::draw(const QPolygonF &line, bool release)
{
    QList<QPoint> points;
    for (const QPointF &p : line)
        if (const QPoint q = Practice::FromStrokeBox(p).toPoint();
            points.isEmpty() || points.last() != q)
            points.append(q);
    QWidget *target = panel().childAt(points.first());
    if (!target)
        target = &panel();
    const QPoint offset = target->mapFrom(&panel(), QPoint(0, 0));
    QTest::mousePress(target, Qt::LeftButton, {}, points.first() + offset);
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(target, points[i] + offset);
    if (release)
        QTest::mouseRelease(target, Qt::LeftButton, {}, points.last() + offset);
}

// One step of a row: "right N" traces stroke N, "back N" the same from its end, "hookless N" it
// without its hane, "wronghook N" with the hane the other way, "scribble" something else,
// "tap" a press without motion, "esc", "wait MS", "show" a showing of the row's kana played
// through, "click" 筆順を見る pressed and not waited for, "end" its end awaited.
void PracticeTest::step(const QString &step)
{
    const QStringList words = step.split(u' ');
    const QString what = words.first();
    const qsizetype n = words.value(1).toInt();
    TraceMaker hand(quint32(qHash(step)));
    const StrokeChecker strokes = checker();
    if (what == u"right") {
        draw(hand.trace(strokes.line(n)));
    } else if (what == u"back") {
        QPolygonF line = hand.trace(strokes.line(n));
        std::reverse(line.begin(), line.end());
        draw(line);
    } else if (what == u"hookless") {
        draw(hand.trace(strokes.lineWithoutHook(n)));
    } else if (what == u"wronghook") {
        const QPolygonF &full = strokes.line(n);
        QPolygonF line = strokes.lineWithoutHook(n);
        const QPointF corner = line.last();
        // The hook turned half round about its corner.
        for (qsizetype i = line.size(); i < full.size(); ++i)
            line.append(corner - (full[i] - corner));
        draw(hand.trace(line));
    } else if (what == u"scribble") {
        draw(hand.trace(QPolygonF{{70, 100}, {100, 95}}));
    } else if (what == u"tap") {
        draw(QPolygonF{{54, 54}});
    } else if (what == u"esc") {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : m_window.form.get(),
                        Qt::Key_Escape);
    } else if (what == u"wait") {
        QTest::qWait(int(n));
    } else if (what == u"show") {
        show(m_window.form->lbKata->currentRow());
    } else if (what == u"click") {
        show(m_window.form->lbKata->currentRow(), false);
    } else if (what == u"end") {
        m_window.waitForCompletion();
    } else {
        QFAIL(qPrintable(step));
    }
}

QImage PracticeTest::grab() const
{
    return practice().view()->grab().toImage();
}

void PracticeTest::pointerIsIgnoredBeforeTheFirstShowing()
{
    QCOMPARE(practice().state(), Practice::State::Off);
    m_window.form->lbKata->setCurrentRow(kKaPosition);
    draw(QPolygonF{{20, 50}, {90, 50}});
    QCOMPARE(practice().state(), Practice::State::Off);
    QVERIFY(!practice().view()->isVisible());
    QCOMPARE(panel().accessibleDescription(), QString());
}

void PracticeTest::eachOutcome_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Practice::State>("state");
    QTest::addColumn<int>("due"); // the strokes right; -1: all of them
    QTest::addColumn<QString>("text");

    const int ka = kKaPosition;
    const int kaStrokes = TestEdition::Strokes(kKaPosition);
    const int hooked = HookedPosition();
    const QString hook = QString::number(HookedStroke());
    QStringList before; // the hooked kana's strokes before its hooked one
    for (qsizetype i = 0; i < HookedStroke(); ++i)
        before << QStringLiteral("right %1").arg(i);
    using S = Practice::State;

    QTest::addRow("invited after a showing")
        << ka << QStringList{u"show"_qs} << S::Invited << 0 << Text(PracticeTexts::kInvite);
    QTest::addRow("first press starts and draws")
        << ka << QStringList{u"show"_qs, u"right 0"_qs} << S::Practising << 1 << QString();
    QTest::addRow("right in order") << kKiPosition << QStringList{u"right 0"_qs, u"right 1"_qs}
                                    << S::Practising << 2 << QString();
    QTest::addRow("backwards") << ka << QStringList{u"back 0"_qs} << S::Practising << 0
                               << Text(PracticeTexts::kBackwards);
    QTest::addRow("out of order") << ka << QStringList{u"right 1"_qs} << S::Practising << 0
                                  << Text(PracticeTexts::kOtherStroke);
    QTest::addRow("no match") << ka << QStringList{u"scribble"_qs} << S::Practising << 0
                              << Text(PracticeTexts::kNoMatch);
    QTest::addRow("a tap is no stroke")
        << ka << QStringList{u"tap"_qs} << S::Practising << 0 << Text(PracticeTexts::kNoMatch);
    QTest::addRow("right after a refusal clears its text")
        << ka << QStringList{u"back 0"_qs, u"right 0"_qs} << S::Practising << 1 << QString();
    QTest::addRow("hane left out") << hooked << before + QStringList{u"hookless "_qs + hook}
                                   << S::Practising << int(HookedStroke()) + 1 << QString();
    QTest::addRow("hane the wrong way")
        << hooked << before + QStringList{u"wronghook "_qs + hook} << S::Practising
        << int(HookedStroke()) << Text(PracticeTexts::kNoMatch);
    QTest::addRow("two misses: no hint yet")
        << ka << QStringList{u"scribble"_qs, u"back 0"_qs} << S::Practising << 0
        << Text(PracticeTexts::kBackwards);
    QTest::addRow("hint after three misses")
        << ka << QStringList{u"scribble"_qs, u"back 0"_qs, u"right 1"_qs} << S::Practising << 0
        << Text(PracticeTexts::kHint);
    QTest::addRow("every further miss runs it again")
        << ka
        << QStringList{u"scribble"_qs, u"scribble"_qs, u"scribble"_qs, u"wait 700"_qs,
                       u"scribble"_qs}
        << S::Practising << 0 << Text(PracticeTexts::kHint);
    QTest::addRow("right after the hint")
        << ka << QStringList{u"scribble"_qs, u"scribble"_qs, u"scribble"_qs, u"right 0"_qs}
        << S::Practising << 1 << QString();
    QStringList all;
    for (int i = 0; i < kaStrokes; ++i)
        all << QStringLiteral("right %1").arg(i);
    const QString invited =
        Text(PracticeTexts::kDone) + u' ' + Text(PracticeTexts::kFromMemoryInvite);
    QTest::addRow("completion") << ka << all << S::Practising << -1 << invited;
    QTest::addRow("presses ignored for a second")
        << ka << all + QStringList{u"tap"_qs, u"right 0"_qs} << S::Practising << -1 << invited;
    QTest::addRow("from memory after the second")
        << ka << all + QStringList{u"wait 1100"_qs, u"right 0"_qs} << S::FromMemory << 1
        << QString();
    QTest::addRow("esc clears to the clean sheet")
        << ka << QStringList{u"right 0"_qs, u"back 1"_qs, u"esc"_qs} << S::Practising << 0
        << QString();
    QTest::addRow("esc then right from the start")
        << ka << QStringList{u"right 0"_qs, u"esc"_qs, u"right 0"_qs} << S::Practising << 1
        << QString();
    QTest::addRow("show button during a practice ends it")
        << ka << QStringList{u"right 0"_qs, u"click"_qs} << S::Off << 0 << QString();
    QTest::addRow("pointer ignored during a showing")
        << ka << QStringList{u"click"_qs, u"right 0"_qs, u"end"_qs} << S::Invited << 0
        << Text(PracticeTexts::kInvite);
    QTest::addRow("another kana in the list changes nothing")
        << kKiPosition << QStringList{u"right 0"_qs, u"select 0"_qs, u"right 1"_qs} << S::Practising
        << 2 << QString();
}

void PracticeTest::eachOutcome()
{
    QFETCH(int, position);
    QFETCH(QStringList, steps);
    QFETCH(Practice::State, state);
    QFETCH(int, due);
    QFETCH(QString, text);

    m_window.form->lbKata->setCurrentRow(position);
    if (practice().state() == Practice::State::Off || practice().clipNumber() != position + 1)
        show(position);
    if (practice().state() == Practice::State::FromMemory)
        show(position);
    if (practice().state() == Practice::State::Practising)
        step(u"esc"_qs);
    for (const QString &s : std::as_const(steps)) {
        if (s.startsWith(u"select ")) {
            m_window.form->lbKata->setCurrentRow(s.mid(7).toInt());
            continue;
        }
        step(s);
        if (QTest::currentTestFailed())
            return;
    }
    m_window.form->lbKata->setCurrentRow(position);
    QCOMPARE(practice().state(), state);
    QCOMPARE(practice().text(), text);
    const QString description = panel().accessibleDescription();
    if (state == Practice::State::Off) {
        QCOMPARE(description, QString());
        QVERIFY(!practice().view()->isVisible());
        m_window.waitForCompletion();
        return;
    }
    QVERIFY(practice().view()->isVisible());
    const qsizetype count = practice().session()->strokeCount();
    if (due < 0) {
        QVERIFY(practice().session()->complete());
        QCOMPARE(description, text.replace(u' ' + Text(PracticeTexts::kFromMemoryInvite),
                                           u'。' + Text(PracticeTexts::kFromMemoryInvite)));
        return;
    }
    QCOMPARE(practice().session()->due(), due);
    if (state == Practice::State::FromMemory)
        return; // its descriptions are checked with the rest of writing from memory
    QCOMPARE(description, text.isEmpty() ? Left(count - due) : text + u'。' + Left(count - due));
}

void PracticeTest::everyKindOfHandWritesAKana_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<Hands::Kana>("hand");
    QTest::addColumn<bool>("reversed"); // its first stroke written from its end

    // A kana with a hane, one with a loop or close ticks, one with the handakuten's circle.
    QList<int> kana;
    for (int n = 1; n <= RSMaxNum; ++n)
        if (QStringLiteral("カかシぬパぱ").contains(QChar(KanaRowOf(n).kana)))
            kana.append(n);
    const auto model = [](int clip) {
        Hands::Kana lines;
        for (const Stroke &stroke : StrokeData::Of(clip))
            lines.append(StrokeChecker::Flatten(stroke.path));
        return lines;
    };
    const auto name = [](int clip) { return QString(QChar(KanaRowOf(clip).kana)); };
    const QList<std::pair<Hands::Distortion, const char *>> distortions{
        {Hands::Distortion::WholeKana, "shifted, scaled and turned"},
        {Hands::Distortion::EachStroke, "each stroke shifted"},
        {Hands::Distortion::Wobble, "wobbling"},
        {Hands::Distortion::Ends, "ends missed"},
        {Hands::Distortion::RunOut, "run-outs"},
        {Hands::Distortion::SharpHooks, "sharp hooks"},
        {Hands::Distortion::PolygonCircles, "polygonal circles"},
        {Hands::Distortion::All, "all distortions"}};
    // Kana by kana, so that each is shown once.
    for (int clip : std::as_const(kana)) {
        // The textbook-like pencil hand; the quality table has every typeface.
        if (const Hands::Kana hand = Hands::OfTypeface(u"Klee One"_qs, KanaRowOf(clip).kana);
            hand.size() == model(clip).size())
            QTest::addRow("%s in Klee One", qPrintable(name(clip))) << clip - 1 << hand << false;
        for (const auto &[distortion, what] : distortions)
            QTest::addRow("%s, %s", qPrintable(name(clip)), what)
                << clip - 1 << Hands::Distorted(model(clip), distortion, quint32(clip * 100))
                << false;
        QTest::addRow("%s, all distortions, reversed", qPrintable(name(clip)))
            << clip - 1
            << Hands::Distorted(model(clip), Hands::Distortion::All, quint32(clip * 100)) << true;
    }
}

// Hands that are not KanjiVG's own lines write a whole kana through the panel, the learner's
// frame built up stroke by stroke as the practice takes them; one reversed is told so.
void PracticeTest::everyKindOfHandWritesAKana()
{
    QFETCH(int, position);
    QFETCH(Hands::Kana, hand);
    QFETCH(bool, reversed);

    m_window.form->lbKata->setCurrentRow(position);
    if (practice().state() == Practice::State::Off || practice().clipNumber() != position + 1)
        show(position);
    if (practice().state() == Practice::State::Practising)
        step(u"esc"_qs);
    if (reversed) {
        QPolygonF first = hand.first();
        std::reverse(first.begin(), first.end());
        draw(first);
        QCOMPARE(practice().text(), Text(PracticeTexts::kBackwards));
        return;
    }
    for (qsizetype i = 0; i < hand.size(); ++i) {
        draw(hand[i]);
        QVERIFY2(practice().session()->due() == i + 1,
                 qPrintable(QStringLiteral("stroke %1: %2").arg(i + 1).arg(practice().text())));
    }
    QVERIFY(practice().session()->complete());
    QCOMPARE(panel().accessibleDescription(),
             Text(PracticeTexts::kDone) + u'。' + Text(PracticeTexts::kFromMemoryInvite));
}

void PracticeTest::pictureShowsEachOutcome()
{
    show(kKaPosition);
    const StrokeChecker strokes = checker();
    const auto middle = [&](qsizetype i) {
        return Practice::FromStrokeBox(StrokeChecker::Resample(strokes.line(i), 3)[1]);
    };
    const QRectF textArea(PracticePicture::TextArea().topLeft() / 2,
                          PracticePicture::TextArea().size() / 2);
    const auto hasText = [&](const QImage &image) {
        for (int y = int(textArea.top()); y < int(textArea.bottom()); ++y)
            for (int x = int(textArea.left()); x < int(textArea.right()); ++x)
                if (Pixel(image, QPointF(x, y)).lightness() < 128)
                    return true;
        return false;
    };
    // The invitation lies over the clip's last frame, which still shows the whole kana.
    QVERIFY(hasText(grab()));
    // Over the box the pointer is a cross, over the column beside it not.
    // (Hovering events sent as they come, since QTest moves the screen's cursor for them.)
    const auto hover = [&](QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, practice().view()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(practice().view(), &move);
        return practice().view()->cursor().shape();
    };
    QCOMPARE(hover(Practice::Box().center()), Qt::CrossCursor);
    QCOMPARE(hover(textArea.center()), Qt::ArrowCursor);

    TraceMaker hand(7);
    // The ink follows the pointer before the release.
    const QPolygonF first = hand.trace(strokes.line(0));
    draw(first, false);
    const QPointF inkPoint = Practice::FromStrokeBox(first[first.size() / 2]).toPoint();
    QColor ink = Pixel(grab(), inkPoint);
    QVERIFY2(ink.blue() > ink.red() + 40 && ink.lightness() < 120, qPrintable(ink.name()));
    QTest::mouseRelease(practice().view(), Qt::LeftButton, {},
                        Practice::FromStrokeBox(strokes.line(0).last()).toPoint());
    QCOMPARE(practice().session()->due(), 1);
    const QColor done = Pixel(grab(), middle(0));
    QVERIFY2(done.lightness() < 60, qPrintable(done.name()));

    // Refused: light grey, never near black, and the same refusal again flashes its text.
    step(u"scribble"_qs);
    const QPointF scribble = Practice::FromStrokeBox(QPointF(85, 97.5));
    const QColor grey = Pixel(grab(), scribble);
    QVERIFY2(grey.lightness() > 140 && grey.lightness() < 215 && grey.saturation() < 30,
             qPrintable(grey.name()));
    QVERIFY(hasText(grab()));
    step(u"scribble"_qs);
    QVERIFY(!hasText(grab()));
    QTRY_VERIFY(hasText(grab()));

    // The third miss runs the model in red, which stays red until the next press, then pale.
    step(u"scribble"_qs);
    QCOMPARE(practice().text(), Text(PracticeTexts::kHint));
    QTest::qWait(Practice::kHintRunMs + 200);
    QVERIFY2(IsRed(Pixel(grab(), middle(1))), qPrintable(Pixel(grab(), middle(1)).name()));
    draw(QPolygonF{{15, 100}, {20, 100}}, false);
    const QColor pale = Pixel(grab(), middle(1));
    QVERIFY2(pale.red() > 220 && pale.green() > 150 && pale.green() < 215, qPrintable(pale.name()));
    QTest::mouseRelease(practice().view(), Qt::LeftButton, {},
                        Practice::FromStrokeBox({20, 100}).toPoint());
    // A further miss runs it again; a press while it runs fades it at once.
    QVERIFY(!IsRed(Pixel(grab(), middle(1))));
    QTRY_VERIFY(IsRed(Pixel(grab(), middle(1))));
    draw(QPolygonF{{15, 100}, {20, 100}}, false);
    QCOMPARE(Pixel(grab(), middle(1)), pale);
    QTest::mouseRelease(practice().view(), Qt::LeftButton, {},
                        Practice::FromStrokeBox({20, 100}).toPoint());

    // The end: a flower circle beside the character.
    step(u"esc"_qs);
    for (qsizetype i = 0; i < strokes.strokeCount(); ++i)
        step(QStringLiteral("right %1").arg(i));
    QVERIFY(practice().session()->complete());
    const QImage end = grab();
    const QRectF flower(PracticePicture::FlowerArea().topLeft() / 2,
                        PracticePicture::FlowerArea().size() / 2);
    int red = 0;
    for (int y = int(flower.top()); y < int(flower.bottom()); ++y)
        for (int x = int(flower.left()); x < int(flower.right()); ++x)
            red += IsRed(Pixel(end, QPointF(x, y))) ? 1 : 0;
    QVERIFY2(red > 200, qPrintable(QString::number(red)));
}

// Qt makes mouse events of a touch the panel does not take as such: a finger writes.
void PracticeTest::touchDrawsAsTheMouseDoes()
{
    if (practice().state() == Practice::State::Off)
        show(kKaPosition);
    if (practice().state() == Practice::State::Practising)
        step(u"esc"_qs);
    static QPointingDevice *const touch = QTest::createTouchDevice();
    TraceMaker hand(11);
    const QPolygonF trace = hand.trace(checker().line(0));
    QWidget *window = m_window.form.get();
    const auto at = [&](QPointF p) {
        return practice().view()->mapTo(window, Practice::FromStrokeBox(p).toPoint());
    };
    QTest::touchEvent(window, touch).press(0, at(trace.first()));
    for (const QPointF &p : trace)
        QTest::touchEvent(window, touch).move(0, at(p));
    QTest::touchEvent(window, touch).release(0, at(trace.last()));
    QTRY_COMPARE(practice().session()->due(), 1);
    QCOMPARE(practice().text(), QString());
}

void PracticeTest::textsAreWholeInsideThePanel()
{
    const QRectF shown(0, 0, ClipScene::kShownWidth, ClipScene::kFrameSize.height());
    const QRectF area = PracticePicture::TextArea();
    QVERIFY(shown.contains(area));
    QVERIFY(!area.intersects(ClipScene::kBox));
    for (const char16_t *text :
         {PracticeTexts::kInvite, PracticeTexts::kBackwards, PracticeTexts::kOtherStroke,
          PracticeTexts::kNoMatch, PracticeTexts::kHint, PracticeTexts::kDone,
          PracticeTexts::kFromMemoryInvite, PracticeTexts::kDoneWithHelp,
          PracticeTexts::kFromMemoryAgain}) {
        const QFont font = PracticePicture::TextFont(Text(text));
        const QStringList lines = PracticePicture::Lines(Text(text), font);
        const QFontMetricsF metrics(font);
        QVERIFY(lines.size() <= 3);
        // Whole: every character of the text is on some line.
        QCOMPARE(lines.join(u' '), Text(text));
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= area.width(), qPrintable(line));
        QVERIFY(lines.size() * metrics.height() * 1.35 <= area.height());
    }
}

void PracticeTest::sheetIsDrawnAtTheScreensPixels()
{
    show(kKaPosition);
    step(u"right 0"_qs);
    const qreal ratio = practice().view()->devicePixelRatioF();
    QCOMPARE(qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_qs).toDouble(), ratio);
    const QImage &layer = practice().view()->layer();
    QCOMPARE(layer.size(), (ClipScene::kFrameSize / 2) * ratio);
    QCOMPARE(layer.devicePixelRatio(), ratio);
    QCOMPARE(grab().size(), (ClipScene::kFrameSize / 2) * ratio);
}

// The model runs over the last refused try, which lies along the same path: the red must be seen
// whole, while it runs and after.
void PracticeTest::hintLiesOverTheRefusedInk()
{
    const int position = PositionOf({u'ノ', u'し'});
    QVERIFY(position >= 0);
    show(position);
    const int clip = position + 1;
    step(u"back 0"_qs);
    step(u"back 0"_qs);
    const QList<QPoint> area = StrokeArea(clip, 0, grab());
    QVERIFY(!area.isEmpty());
    QElapsedTimer since;
    since.start();
    step(u"back 0"_qs);
    QCOMPARE(practice().text(), Text(PracticeTexts::kHint));
    // Seen until its run is over by the practice's own account, and a little after: once run,
    // the red is in the layer the practice paints, no longer only in the running overlay. A
    // loaded machine sees fewer steps of the run, never its end missed.
    QList<double> shares;
    int afterRun = 3;
    while (afterRun > 0) {
        shares.append(RedShare(grab(), area));
        if (RedShare(practice().view()->layer(), area) >= 0.8)
            --afterRun;
        QVERIFY2(since.elapsed() < 30000,
                 "the model's stroke never lay whole in the practice's own picture");
        QTest::qWait(25);
    }
    // It ran, rather than stood there at once; Qt's animations may start up to 50 ms back.
    QVERIFY2(since.elapsed() >= Practice::kHintRunMs - 50,
             qPrintable(QString::number(since.elapsed())));
    const QString seen = [&] {
        QStringList all;
        for (double share : std::as_const(shares))
            all.append(QString::number(share, 'f', 2));
        return all.join(u' ');
    }();
    qInfo("the red's share of the stroke as it ran: %s", qPrintable(seen));
    // It grows and never sinks under the grey, and once run it stays whole.
    for (qsizetype i = 1; i < shares.size(); ++i)
        QVERIFY2(shares[i] >= shares[i - 1] - 0.02, qPrintable(seen));
    QVERIFY2(shares.last() >= 0.8, qPrintable(seen));
    // The next press fades it under the new try.
    draw(QPolygonF{{15, 100}, {20, 100}}, false);
    QVERIFY(RedShare(grab(), area) < 0.2);
    QTest::mouseRelease(practice().view(), Qt::LeftButton, {},
                        Practice::FromStrokeBox({20, 100}).toPoint());
    step(u"esc"_qs);
}

void PracticeTest::startIsShownFromTheFirstRefusal_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addRow("backwards") << u"back 0"_qs;
    QTest::addRow("another stroke") << u"right 1"_qs;
    QTest::addRow("no match") << u"scribble"_qs;
}

void PracticeTest::startIsShownFromTheFirstRefusal()
{
    QFETCH(QString, refusal);
    if (practice().state() == Practice::State::Off || practice().clipNumber() != kKaPosition + 1)
        show(kKaPosition);
    step(u"esc"_qs);
    const ClipScene scene = ClipScene::forClip(kKaPosition + 1);
    const auto startOf = [&](qsizetype stroke) { return scene.strokes()[stroke].start() / 2; };
    QVERIFY(!IsRed(Pixel(grab(), startOf(0))));
    step(refusal);
    QVERIFY2(IsRed(Pixel(grab(), startOf(0))), qPrintable(Pixel(grab(), startOf(0)).name()));
    // Still there while the next try is drawn, and after a second refusal.
    draw(QPolygonF{{15, 100}, {20, 100}}, false);
    QVERIFY(IsRed(Pixel(grab(), startOf(0))));
    QTest::mouseRelease(practice().view(), Qt::LeftButton, {},
                        Practice::FromStrokeBox({20, 100}).toPoint());
    QVERIFY(IsRed(Pixel(grab(), startOf(0))));
    // Gone once the stroke is right: the next stroke has had no try yet.
    step(u"right 0"_qs);
    QCOMPARE(practice().session()->due(), 1);
    QVERIFY(!IsRed(Pixel(grab(), startOf(1))));
    step(u"scribble"_qs);
    QVERIFY(IsRed(Pixel(grab(), startOf(1))));
    step(u"esc"_qs);
    QVERIFY(!IsRed(Pixel(grab(), startOf(0))));
}

void PracticeTest::overLongStrokeIsRefused_data()
{
    QTest::addColumn<double>("longest"); // the drawn length, in the kana's longest strokes
    QTest::addColumn<bool>("endsAtItsEnd");
    QTest::addRow("four times the longest, ending at its end") << 4.0 << true;
    QTest::addRow("forty times the longest, ending at its start") << 40.0 << false;
}

// A line far longer than any stroke of the kana is refused as no stroke, however well its ends
// lie, and its points beyond what is kept change nothing: the due stroke traced to and fro.
void PracticeTest::overLongStrokeIsRefused()
{
    QFETCH(double, longest);
    QFETCH(bool, endsAtItsEnd);
    if (practice().state() == Practice::State::Off || practice().clipNumber() != kKaPosition + 1)
        show(kKaPosition);
    step(u"esc"_qs);
    const StrokeChecker strokes = checker();
    double longestLength = 0;
    for (qsizetype i = 0; i < strokes.strokeCount(); ++i)
        longestLength = std::max(longestLength, StrokeChecker::Length(strokes.line(i)));
    const QPolygonF &line = strokes.line(0);
    QPolygonF back = line;
    std::reverse(back.begin(), back.end());
    int times = int(std::ceil(longest * longestLength / StrokeChecker::Length(line)));
    if ((times % 2 == 1) != endsAtItsEnd)
        ++times;
    QPolygonF drawn;
    for (int i = 0; i < times; ++i)
        drawn += i % 2 ? back : line;
    draw(drawn);
    QCOMPARE(practice().session()->due(), 0);
    QCOMPARE(practice().session()->lastVerdict(), StrokeChecker::Verdict::NoMatch);
    QCOMPARE(practice().text(), Text(PracticeTexts::kNoMatch));
    QCOMPARE(panel().accessibleDescription(),
             Text(PracticeTexts::kNoMatch) + u'。' + Left(practice().session()->strokeCount()));
    step(u"right 0"_qs);
    QCOMPARE(practice().session()->due(), 1);
}

// The ink painted a piece at a time looks as the whole line drawn at once: round caps and joins,
// antialiased, at the screen's pixels.
void PracticeTest::inkLooksAsOneLine()
{
    if (practice().state() == Practice::State::Off)
        show(kKaPosition);
    step(u"esc"_qs);
    TraceMaker hand(5);
    const QPolygonF trace = hand.trace(checker().line(0));
    draw(trace, false);
    QPolygonF line;
    for (const QPointF &p : trace)
        if (const QPoint q = Practice::FromStrokeBox(p).toPoint();
            line.isEmpty() || line.last() != q)
            line.append(q);
    const PracticeView &view = *practice().view();
    const QImage &ink = view.inkLayer();
    QCOMPARE(ink.devicePixelRatio(), view.devicePixelRatioF());
    QCOMPARE(ink.size(), view.size() * view.devicePixelRatioF());
    QImage whole(ink.size(), QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ink.devicePixelRatio());
    whole.fill(Qt::transparent);
    {
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PracticePicture::kInk, PracticeView::kInkWidth, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
    }
    qsizetype inked = 0, edge = 0, differing = 0;
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x) {
            const int a = qAlpha(ink.pixel(x, y));
            const int b = qAlpha(whole.pixel(x, y));
            inked += b > 0 ? 1 : 0;
            edge += a > 0 && a < 255 ? 1 : 0;
            differing += std::abs(a - b) > 64 ? 1 : 0;
        }
    }
    QVERIFY(inked > 1000);
    QVERIFY2(edge > inked / 20, qPrintable(QStringLiteral("%1 of %2").arg(edge).arg(inked)));
    QVERIFY2(differing <= inked / 200,
             qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(inked)));
    QCOMPARE(Pixel(grab(), line[line.size() / 2]), PracticePicture::kInk);
    QTest::mouseRelease(practice().view(), Qt::LeftButton, {}, line.last().toPoint());
    // Lifted, the ink is gone from its layer: the picture shows the stroke.
    QVERIFY(view.inkBounds().isEmpty());
    step(u"esc"_qs);
}

QTEST_MAIN(PracticeTest)
#include "tst_practice.moc"
