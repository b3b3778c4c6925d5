#include "clipscene.h"
#include "fmain.h"
#include "kanatable.h"
#include "practice.h"
#include "practicepicture.h"
#include "practicesession.h"
#include "practicetexts.h"
#include "practiceview.h"
#include "strokechecker.h"
#include "strokedata.h"
#include "support/hands.h"
#include "support/tracemaker.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QFrame>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString Left(qsizetype strokes)
{
    return Text(PracticeTexts::kLeft).arg(strokes);
}

constexpr int kKaPosition = 5; // カ, か

QColor Pixel(const QImage &image, QPointF panelPoint)
{
    return image.pixelColor((panelPoint * image.devicePixelRatio()).toPoint());
}

bool IsRed(const QColor &c)
{
    return c.red() > 180 && c.green() < 120 && c.blue() < 120;
}

bool IsBlack(const QColor &c)
{
    return c.lightness() < 60 && std::abs(c.blue() - c.red()) < 20;
}

// A frame-pixel rectangle in the panel's pixels.
QRectF InPanel(const QRectF &frameRect)
{
    return QRectF(frameRect.topLeft() / 2, frameRect.size() / 2);
}

int CountIn(const QImage &image, const QRectF &panelRect, bool (*what)(const QColor &))
{
    int count = 0;
    for (int y = int(panelRect.top()); y < int(panelRect.bottom()); ++y)
        for (int x = int(panelRect.left()); x < int(panelRect.right()); ++x)
            count += what(Pixel(image, QPointF(x, y))) ? 1 : 0;
    return count;
}

// What the screen reader is to say of カ or か from memory, as a teacher would ask for it.
QString PromptFor(char16_t kana)
{
    if (kana == u'カ')
        return u"か の "_qs + Text(Edition().scriptName) + u"を みないで かいて みよう"_qs;
    if (kana == u'か')
        return u"ka を みないで かいて みよう"_qs;
    return {};
}

Hands::Kana Model(int clip)
{
    Hands::Kana lines;
    for (const Stroke &stroke : StrokeData::Of(clip))
        lines.append(StrokeChecker::Flatten(stroke.path));
    return lines;
}

// The hand's kana scaled about the box's centre and moved: a placement that a traced kana's
// check takes as well, for the cases that are not about placement.
Hands::Kana Moved(const Hands::Kana &hand, double scale, QPointF shift)
{
    const QPointF centre(ClipScene::kStrokeBox / 2, ClipScene::kStrokeBox / 2);
    Hands::Kana moved;
    for (const QPolygonF &line : hand) {
        QPolygonF to;
        for (const QPointF &p : line)
            to.append(centre + (p - centre) * scale + shift);
        moved.append(to);
    }
    return moved;
}

// The blank sheet as the panel shows it, at its size and ratio.
QImage BlankAsShown(const QImage &like)
{
    QImage shown(like.size(), QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(like.devicePixelRatio());
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(0.5, 0.5);
    ClipScene::paintBlankSheet(painter, QString(), QString());
    return shown;
}

} // namespace

// Writing a kana from memory after tracing it, in the real window's panel, with the pointer's
// real events: the blank box, the learner's own placement, the refusals, the hint and the ends.
class MemoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void invitedAfterTracing();
    void boxIsBlank();
    void describedBySound();
    void writtenSmallInACornerIsAccepted_data();
    void writtenSmallInACornerIsAccepted();
    void refusalsShowTheStartThenTheModel();
    void eachEnding_data();
    void eachEnding();
    void escAndShowing_data();
    void escAndShowing();

private:
    Practice &practice() const { return m_window.form->practice(); }
    QFrame &panel() const { return *m_window.form->Panel1; }
    QImage grab() const { return practice().view()->grab().toImage(); }
    // The kana at `position` shown, traced whole and its quiet second waited out: the next press
    // writes from memory.
    void traceThenInvite(int position);
    // The drawn line, in the 109-unit box, as pointer events on the panel.
    void draw(const QPolygonF &line, bool release = true);
    // The model's strokes under a hand's trace, from `first` on.
    void writeRight(qsizetype first = 0, quint32 seed = 1);

    WindowFixture m_window;
};

void MemoryTest::initTestCase()
{
    m_window.start();
}

void MemoryTest::cleanupTestCase()
{
    m_window.finish();
}

void MemoryTest::draw(const QPolygonF &line, bool release)
{
    QList<QPoint> points;
    for (const QPointF &p : line)
        if (const QPoint q = Practice::FromStrokeBox(p).toPoint();
            points.isEmpty() || points.last() != q)
            points.append(q);
    QWidget *target = practice().view();
    QTest::mousePress(target, Qt::LeftButton, {}, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(target, points[i]);
    if (release)
        QTest::mouseRelease(target, Qt::LeftButton, {}, points.last());
}

void MemoryTest::writeRight(qsizetype first, quint32 seed)
{
    const StrokeChecker strokes(StrokeData::Of(practice().clipNumber()));
    TraceMaker hand(seed);
    for (qsizetype i = first; i < strokes.strokeCount(); ++i)
        draw(hand.trace(strokes.line(i)));
}

void MemoryTest::traceThenInvite(int position)
{
    m_window.form->lbKata->setCurrentRow(position);
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    m_window.waitForCompletion();
    writeRight();
    QVERIFY(practice().session()->complete());
    QCOMPARE(practice().state(), Practice::State::Practising);
    QTest::qWait(PracticeSession::kQuietMs + 100);
}

void MemoryTest::invitedAfterTracing()
{
    m_window.form->lbKata->setCurrentRow(kKaPosition);
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    m_window.waitForCompletion();
    writeRight();
    QVERIFY(practice().session()->complete());
    QCOMPARE(practice().text(),
             Text(PracticeTexts::kDone) + u' ' + Text(PracticeTexts::kFromMemoryInvite));
    QCOMPARE(panel().accessibleDescription(),
             Text(PracticeTexts::kDone) + u'。' + Text(PracticeTexts::kFromMemoryInvite));
    // A press within the quiet second is ignored: the end stays.
    draw(QPolygonF{{54, 54}});
    QCOMPARE(practice().state(), Practice::State::Practising);
    QVERIFY(practice().session()->complete());
    QTest::qWait(PracticeSession::kQuietMs + 100);
    // The next one starts from memory, and is its first stroke.
    const StrokeChecker strokes(StrokeData::Of(practice().clipNumber()));
    TraceMaker hand(3);
    draw(hand.trace(strokes.line(0)));
    QCOMPARE(practice().state(), Practice::State::FromMemory);
    QCOMPARE(practice().session()->due(), 1);
    QCOMPARE(practice().text(), QString());
}

// Nothing of the kana in the box: no outline, no model, no numbers; only its frame and cross.
void MemoryTest::boxIsBlank()
{
    traceThenInvite(kKaPosition);
    // A press starts the mode; held, its ink is on the ink's own layer, not the picture.
    draw(QPolygonF{{6, 6}}, false);
    QCOMPARE(practice().state(), Practice::State::FromMemory);
    const QRectF box = InPanel(ClipScene::kBox);
    const auto differing = [&](const QImage &layer) {
        const QImage blank = BlankAsShown(layer);
        int count = 0;
        for (int y = int(box.top()); y < int(box.bottom()); ++y)
            for (int x = int(box.left()); x < int(box.right()); ++x)
                count += std::abs(Pixel(layer, QPointF(x, y)).lightness() -
                                  Pixel(blank, QPointF(x, y)).lightness()) > 8
                             ? 1
                             : 0;
        return count;
    };
    QCOMPARE(differing(practice().view()->layer()), 0);
    QCOMPARE(CountIn(practice().view()->layer(), box, IsRed), 0);
    // The traced kana's sheet shows its outline in the same box: the look sees a model.
    QTest::mouseRelease(practice().view(), Qt::LeftButton, {},
                        Practice::FromStrokeBox({6, 6}).toPoint());
    QCOMPARE(practice().session()->due(), 0);
    m_window.form->Button1->click();
    m_window.waitForCompletion();
    draw(QPolygonF{{6, 6}}, false);
    QCOMPARE(practice().state(), Practice::State::Practising);
    QVERIFY(differing(practice().view()->layer()) > 1000);
    QTest::mouseRelease(practice().view(), Qt::LeftButton, {},
                        Practice::FromStrokeBox({6, 6}).toPoint());
}

// The screen reader hears the sound, and what is left; a refusal's reason comes first.
void MemoryTest::describedBySound()
{
    traceThenInvite(kKaPosition);
    const QString prompt = PromptFor(KanaRowOf(kKaPosition + 1).kana);
    QVERIFY(!prompt.isEmpty());
    const qsizetype count = practice().session()->strokeCount();
    writeRight(0);
    // Complete: the kana was written, so write it again from its first stroke.
    QVERIFY(practice().session()->complete());
    QTest::qWait(PracticeSession::kQuietMs + 100);
    const StrokeChecker strokes(StrokeData::Of(practice().clipNumber()));
    TraceMaker hand(9);
    draw(hand.trace(strokes.line(0)));
    QCOMPARE(practice().state(), Practice::State::FromMemory);
    QCOMPARE(panel().accessibleDescription(), prompt + u'。' + Left(count - 1));
    QPolygonF back = hand.trace(strokes.line(1));
    std::reverse(back.begin(), back.end());
    draw(back);
    QCOMPARE(panel().accessibleDescription(),
             Text(PracticeTexts::kBackwards) + u'。' + prompt + u'。' + Left(count - 1));
}

void MemoryTest::writtenSmallInACornerIsAccepted_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("corner");

    QList<int> kana;
    for (int n = 1; n <= RSMaxNum; ++n)
        if (QStringLiteral("カかシしぬヌパぱ").contains(QChar(KanaRowOf(n).kana)))
            kana.append(n - 1);
    const QList<std::pair<QPointF, const char *>> corners{{QPointF(0, 0), "top left"},
                                                          {QPointF(1, 0), "top right"},
                                                          {QPointF(0, 1), "bottom left"},
                                                          {QPointF(1, 1), "bottom right"}};
    for (const int position : std::as_const(kana)) {
        const QString name(QChar(KanaRowOf(position + 1).kana));
        for (const double scale : {0.6, 0.7, 0.8})
            for (const auto &[corner, where] : corners)
                QTest::addRow("%s at %d %% %s", qPrintable(name), int(scale * 100), where)
                    << position << scale << corner;
        QTest::addRow("%s at 120 %%", qPrintable(name)) << position << 1.2 << QPointF(0.5, 0.5);
    }
}

// Written anywhere in the box at a hand's size, the kana is taken stroke by stroke, its strokes
// stay black where the learner wrote them, and the end shows the model small beside them.
void MemoryTest::writtenSmallInACornerIsAccepted()
{
    QFETCH(int, position);
    QFETCH(double, scale);
    QFETCH(QPointF, corner);

    if (practice().clipNumber() != position + 1 ||
        practice().state() != Practice::State::FromMemory)
        traceThenInvite(position);
    else
        QTest::keyClick(m_window.form.get(), Qt::Key_Escape);
    const int clip = position + 1;
    const Hands::Kana hand = Hands::PlacedAt(
        Hands::Distorted(Model(clip), Hands::Distortion::Wobble, quint32(clip)), scale, corner);
    for (qsizetype i = 0; i < hand.size(); ++i) {
        draw(hand[i]);
        QCOMPARE(practice().state(), Practice::State::FromMemory);
        QVERIFY2(practice().session()->due() == i + 1,
                 qPrintable(QStringLiteral("stroke %1: %2").arg(i + 1).arg(practice().text())));
    }
    QVERIFY(practice().session()->complete());
    QVERIFY(!practice().session()->helped());
    QCOMPARE(practice().text(), Text(PracticeTexts::kDone));
    const QImage end = grab();
    for (const QPolygonF &line : hand) {
        const QPointF middle = Practice::FromStrokeBox(StrokeChecker::Resample(line, 3)[1]);
        QVERIFY2(IsBlack(Pixel(end, middle)), qPrintable(Pixel(end, middle).name()));
    }
    // The model, small, left of the box and level with the learner's kana.
    QRectF written;
    for (const QPolygonF &line : hand)
        written |= QRectF(Practice::FromStrokeBox(line.boundingRect().topLeft()) * 2,
                          Practice::FromStrokeBox(line.boundingRect().bottomRight()) * 2);
    const QRectF comparison = InPanel(PracticePicture::ComparisonArea(written));
    QVERIFY(comparison.right() < InPanel(ClipScene::kBox).left());
    QVERIFY(
        comparison.intersects(QRectF(0, InPanel(written).top(), 1000, InPanel(written).height())));
    QVERIFY(CountIn(end, comparison.adjusted(4, 4, -4, -4), IsBlack) > 40);
}

// Two refusals of a stroke show where it starts in the learner's frame; a third runs the model's
// stroke in red there.
void MemoryTest::refusalsShowTheStartThenTheModel()
{
    traceThenInvite(kKaPosition);
    const int clip = kKaPosition + 1;
    const Hands::Kana hand = Moved(Model(clip), 0.85, QPointF(8, 6));
    draw(hand[0]);
    QCOMPARE(practice().state(), Practice::State::FromMemory);
    QCOMPARE(practice().session()->due(), 1);
    const QTransform toFrame =
        QTransform::fromScale(ClipScene::kBox.width() / ClipScene::kStrokeBox,
                              ClipScene::kBox.width() / ClipScene::kStrokeBox) *
        QTransform::fromTranslate(ClipScene::kBox.left(), ClipScene::kBox.top());
    const QTransform learner =
        toFrame.inverted() * practice().session()->frame().toModel().inverted() * toFrame;
    const ClipScene scene = ClipScene::forClip(clip);
    const StrokeTrace &model = scene.strokes()[1];
    const QPointF start = learner.map(model.start()) / 2;
    const QPointF modelStart = model.start() / 2;
    QVERIFY2(QLineF(start, modelStart).length() > 20, "the learner's frame is the model's");
    QPolygonF back = hand[1];
    std::reverse(back.begin(), back.end());

    draw(back);
    QCOMPARE(practice().session()->misses(), 1);
    QCOMPARE(practice().text(), Text(PracticeTexts::kBackwards));
    QVERIFY(!IsRed(Pixel(grab(), start)));
    const QColor grey = Pixel(grab(), Practice::FromStrokeBox(StrokeChecker::Resample(back, 3)[1]));
    QVERIFY2(grey.lightness() > 140 && grey.lightness() < 215 && grey.saturation() < 30,
             qPrintable(grey.name()));
    draw(back);
    QCOMPARE(practice().session()->misses(), 2);
    QVERIFY2(IsRed(Pixel(grab(), start)), qPrintable(Pixel(grab(), start).name()));
    QVERIFY(!IsRed(Pixel(grab(), modelStart)));
    draw(back);
    QCOMPARE(practice().text(), Text(PracticeTexts::kHint));
    QTest::qWait(Practice::kHintRunMs + 200);
    const QImage hinted = grab();
    const QPointF middle = learner.map(model.pointAt(model.length() / 2)) / 2;
    QVERIFY2(IsRed(Pixel(hinted, middle)), qPrintable(Pixel(hinted, middle).name()));
    QVERIFY(!IsRed(Pixel(hinted, model.pointAt(model.length() / 2) / 2)));
    // Right after the hint, the stroke is black where it was written, the start gone.
    draw(hand[1]);
    QCOMPARE(practice().session()->due(), 2);
    QVERIFY(practice().session()->helped());
    QVERIFY(!IsRed(Pixel(grab(), start)));
    QTest::keyClick(m_window.form.get(), Qt::Key_Escape);
}

void MemoryTest::eachEnding_data()
{
    QTest::addColumn<int>("refusals"); // of the first stroke, before it is written right
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("flower");

    const QString done = Text(PracticeTexts::kDone);
    const QString helped = Text(PracticeTexts::kDoneWithHelp);
    const QString again = Text(PracticeTexts::kFromMemoryAgain);
    QTest::addRow("no hint") << 0 << done << done << true;
    QTest::addRow("two refusals, no hint")
        << PracticeSession::kHintAfter - 1 << done << done << true;
    QTest::addRow("with the hint")
        << PracticeSession::kHintAfter << helped + u' ' + again << helped + u'。' + again << false;
}

// The end: the flower for a kana written without the model, a plain circle and another go with
// it, each beside the model drawn small; the next press writes from memory again.
void MemoryTest::eachEnding()
{
    QFETCH(int, refusals);
    QFETCH(QString, text);
    QFETCH(QString, description);
    QFETCH(bool, flower);

    if (practice().clipNumber() != kKaPosition + 1 ||
        practice().state() != Practice::State::FromMemory)
        traceThenInvite(kKaPosition);
    else
        QTest::keyClick(m_window.form.get(), Qt::Key_Escape);
    const Hands::Kana hand = Moved(Model(kKaPosition + 1), 0.9, QPointF(-6, 5));
    for (int i = 0; i < refusals; ++i)
        draw(QPolygonF{{90, 100}, {100, 104}});
    for (const QPolygonF &line : hand)
        draw(line);
    QCOMPARE(practice().state(), Practice::State::FromMemory);
    QVERIFY(practice().session()->complete());
    QCOMPARE(practice().text(), text);
    QCOMPARE(panel().accessibleDescription(), description);

    const QImage end = grab();
    const QRectF area = InPanel(PracticePicture::FlowerArea());
    QVERIFY(CountIn(end, area, IsRed) > 150);
    // The flower's spiral fills its middle; the plain circle leaves it empty.
    const QRectF middle(area.center() - QPointF(10, 10), QSizeF(20, 20));
    QCOMPARE(CountIn(end, middle, IsRed) > 0, flower);
    QRectF written;
    for (const QPolygonF &line : hand)
        written |= QRectF(Practice::FromStrokeBox(line.boundingRect().topLeft()) * 2,
                          Practice::FromStrokeBox(line.boundingRect().bottomRight()) * 2);
    QVERIFY(CountIn(end, InPanel(PracticePicture::ComparisonArea(written)), IsBlack) > 40);

    QTest::qWait(PracticeSession::kQuietMs + 100);
    draw(hand[0]);
    QCOMPARE(practice().state(), Practice::State::FromMemory);
    QCOMPARE(practice().session()->due(), 1);
}

void MemoryTest::escAndShowing_data()
{
    QTest::addColumn<bool>("esc"); // else 筆順を見る

    QTest::addRow("esc clears the box, the mode kept") << true;
    QTest::addRow("the showing ends the mode") << false;
}

void MemoryTest::escAndShowing()
{
    QFETCH(bool, esc);

    traceThenInvite(kKaPosition);
    const Hands::Kana hand = Moved(Model(kKaPosition + 1), 0.9, QPointF(5, -5));
    draw(hand[0]);
    draw(QPolygonF{{90, 100}, {100, 104}});
    QCOMPARE(practice().session()->due(), 1);
    if (esc) {
        QTest::keyClick(m_window.form.get(), Qt::Key_Escape);
        QCOMPARE(practice().state(), Practice::State::FromMemory);
        QCOMPARE(practice().session()->due(), 0);
        QCOMPARE(practice().text(), QString());
        const QString prompt = PromptFor(KanaRowOf(kKaPosition + 1).kana);
        QCOMPARE(panel().accessibleDescription(),
                 prompt + u'。' + Left(practice().session()->strokeCount()));
        // Nothing left in the box: neither the accepted stroke nor the refused one.
        const QPointF accepted = Practice::FromStrokeBox(StrokeChecker::Resample(hand[0], 3)[1]);
        QVERIFY(Pixel(grab(), accepted).lightness() > 240);
        QVERIFY(Pixel(grab(), Practice::FromStrokeBox({95, 102})).lightness() > 240);
        // The kana is written again from its first stroke, anywhere.
        draw(hand[0]);
        QCOMPARE(practice().session()->due(), 1);
        QCOMPARE(practice().state(), Practice::State::FromMemory);
        return;
    }
    m_window.form->Button1->click();
    QCOMPARE(practice().state(), Practice::State::Off);
    m_window.waitForCompletion();
    QCOMPARE(practice().state(), Practice::State::Invited);
    // Tracing again, over the model.
    writeRight(0, 5);
    QCOMPARE(practice().state(), Practice::State::Practising);
    QVERIFY(practice().session()->complete());
}

QTEST_MAIN(MemoryTest)
#include "tst_memory.moc"
