#include "clipscene.h"
#include "fmain.h"
#include "kanatable.h"
#include "playback.h"
#include "practice.h"
#include "practicepicture.h"
#include "practicetexts.h"
#include "practiceview.h"
#include "replay.h"
#include "replaycontrols.h"
#include "replaypanel.h"
#include "replaytexts.h"
#include "strokechecker.h"
#include "strokedata.h"
#include "support/clipdecoder.h"
#include "support/tracemaker.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

constexpr int kKaPosition = 5; // カ, か

// Mean absolute difference per channel of two pictures of one size, over their first columns.
double MeanDifference(const QImage &a, const QImage &b, int columns = -1)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    const int width = columns < 0 ? x.width() : columns;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < width; ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) +
                   std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * width * x.height());
}

// The greatest mean absolute difference per channel in any 8 x 8 block of the first columns:
// where a stroke is drawn further or less far, not the codec's error spread over the picture.
double WorstBlock(const QImage &a, const QImage &b, int columns)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double worst = 0;
    for (int top = 0; top + 8 <= x.height(); top += 8)
        for (int left = 0; left + 8 <= columns; left += 8)
            worst =
                std::max(worst, MeanDifference(x.copy(left, top, 8, 8), y.copy(left, top, 8, 8)));
    return worst;
}

} // namespace

// The replay in the real window's panel after a showing: its controls pressed with the pointer's
// real events and its keys, its pictures against the clip's decoded frames.
class ReplayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void controlsAreAbsentBeforeTheFirstShowing();
    void controlsAreAbsentDuringAShowing();
    void controlsLieInTheFreeColumn();
    void eachControlAndKey_data();
    void eachControlAndKey();
    void pauseHoldsThePicture();
    void slowReplayTakesTwiceAsLong();
    void keysLeaveTheListItsArrows();
    void noInkWhileAnimating();
    void practiceFromAStoppedPanel_data();
    void practiceFromAStoppedPanel();
    void showButtonEndsAReplay();
    void framesAreTheClipsFrames_data();
    void framesAreTheClipsFrames();
    void picturesAreDrawnAtTheScreensPixels();

private:
    Practice &practice() const { return m_window.form->practice(); }
    ReplayPanel &panel() const { return *practice().replay(); }
    Replay &replay() const { return panel().replay(); }
    ReplayControls &controls() const { return *panel().controls(); }
    QString description() const { return m_window.form->Panel1->accessibleDescription(); }
    qsizetype strokeCount() const { return replay().strokeCount(); }
    // A showing of the kana at that position, played through.
    void show(int position);
    // The controls offered afresh on the kana of the last showing, as its end offered them.
    void offerAgain();
    // One step of a row: "replay", "slow", "pause", "back", "forward" press that control,
    // "space", "comma", "period" press that key, "wait MS", "done" waits until nothing moves.
    void step(const QString &step);
    void press(QPushButton *button);
    void key(Qt::Key key);
    void waitUntilStill();
    // The stroke in the 109-unit box drawn with the pointer's events on the view.
    void draw(qsizetype stroke);
    QString newestClip() const;

    WindowFixture m_window;
};

void ReplayTest::initTestCase()
{
    m_window.start();
}

void ReplayTest::cleanupTestCase()
{
    m_window.finish();
}

void ReplayTest::show(int position)
{
    m_window.form->lbKata->setCurrentRow(position);
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    m_window.waitForCompletion();
    QCOMPARE(practice().state(), Practice::State::Invited);
}

void ReplayTest::offerAgain()
{
    if (practice().clipNumber() != kKaPosition + 1 || !m_window.form->Button1->isEnabled()) {
        show(kKaPosition);
        return;
    }
    m_window.form->MediaPlayer1Notify();
    QCOMPARE(practice().state(), Practice::State::Invited);
    QCOMPARE(replay().phase(), Replay::Phase::Idle);
}

void ReplayTest::press(QPushButton *button)
{
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

void ReplayTest::key(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : m_window.form.get(), key);
}

void ReplayTest::waitUntilStill()
{
    QTRY_VERIFY_WITH_TIMEOUT(!replay().animating(), 15000);
}

void ReplayTest::step(const QString &step)
{
    const QStringList words = step.split(u' ');
    const QString what = words.first();
    if (what == u"replay")
        press(controls().replayButton());
    else if (what == u"slow")
        press(controls().slowButton());
    else if (what == u"pause")
        press(controls().pauseButton());
    else if (what == u"back")
        press(controls().backButton());
    else if (what == u"forward")
        press(controls().forwardButton());
    else if (what == u"space")
        key(Qt::Key_Space);
    else if (what == u"comma")
        key(Qt::Key_Comma);
    else if (what == u"period")
        key(Qt::Key_Period);
    else if (what == u"wait")
        QTest::qWait(words.value(1).toInt());
    else if (what == u"done")
        waitUntilStill();
    else
        QFAIL(qPrintable(step));
}

void ReplayTest::draw(qsizetype stroke)
{
    TraceMaker hand(quint32(31 + stroke));
    const StrokeChecker checker(StrokeData::Of(practice().clipNumber()));
    QList<QPoint> points;
    for (const QPointF &p : hand.trace(checker.line(stroke)))
        if (const QPoint q = Practice::FromStrokeBox(p).toPoint();
            points.isEmpty() || points.last() != q)
            points.append(q);
    QWidget *view = practice().view();
    QTest::mousePress(view, Qt::LeftButton, {}, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        QTest::mouseMove(view, points[i]);
    QTest::mouseRelease(view, Qt::LeftButton, {}, points.last());
}

QString ReplayTest::newestClip() const
{
    const QFileInfoList clips =
        QDir(m_window.dir->path()).entryInfoList({u"temp*.wmv"_qs}, QDir::Files, QDir::Time);
    return clips.isEmpty() ? QString() : clips.first().filePath();
}

void ReplayTest::controlsAreAbsentBeforeTheFirstShowing()
{
    QCOMPARE(practice().state(), Practice::State::Off);
    QVERIFY(!controls().isVisible());
    // No button in the panel at all, and none of the keys does a thing.
    const QList<QPushButton *> buttons = m_window.form->Panel1->findChildren<QPushButton *>();
    QVERIFY(std::none_of(buttons.begin(), buttons.end(),
                         [](const QPushButton *b) { return b->isVisible(); }));
    m_window.form->lbKata->setFocus();
    const int row = m_window.form->lbKata->currentRow();
    for (const Qt::Key k : {Qt::Key_Comma, Qt::Key_Period, Qt::Key_Space})
        key(k);
    QCOMPARE(m_window.form->lbKata->currentRow(), row);
    QCOMPARE(replay().phase(), Replay::Phase::Idle);
    QCOMPARE(description(), QString());
}

void ReplayTest::controlsAreAbsentDuringAShowing()
{
    m_window.form->lbKata->setCurrentRow(kKaPosition);
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    QVERIFY(!m_window.form->Button1->isEnabled());
    QVERIFY(!controls().isVisible());
    m_window.waitForCompletion();
    QVERIFY(controls().isVisible());
    // A second showing hides them again, at once.
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    QVERIFY(!controls().isVisible());
    QTest::qWait(1000);
    QVERIFY(!controls().isVisible());
    m_window.waitForCompletion();
    QVERIFY(controls().isVisible());
}

void ReplayTest::controlsLieInTheFreeColumn()
{
    show(kKaPosition);
    const QRectF box = Practice::Box();
    const QRectF column(ClipScene::kMargin.topLeft() / 2, ClipScene::kMargin.size() / 2);
    const QRect shown(QPoint(0, 0), m_window.form->Panel1->size());
    // The reading and the count are drawn in the column's top 104 panel pixels.
    const double below = (ClipScene::kMargin.top() + 96 + 72) / 2.0 + 8;
    const QList<std::pair<QPushButton *, const char16_t *>> all = {
        {controls().replayButton(), ReplayTexts::kReplay},
        {controls().slowButton(), ReplayTexts::kSlow},
        {controls().pauseButton(), ReplayTexts::kPause},
        {controls().backButton(), ReplayTexts::kBack},
        {controls().forwardButton(), ReplayTexts::kForward},
    };
    QRegion taken;
    for (const auto &[button, label] : all) {
        const QRect r(button->mapTo(m_window.form->Panel1, QPoint(0, 0)), button->size());
        QVERIFY2(column.contains(r) && shown.contains(r) && !r.intersects(box.toRect()) &&
                     r.top() >= below,
                 qPrintable(button->accessibleName()));
        QVERIFY2(r.height() >= 32 && r.width() >= 32, qPrintable(button->accessibleName()));
        QVERIFY(!taken.intersects(r));
        taken += r;
        QCOMPARE(button->accessibleName(), Text(label));
        // The label whole on the button, in one line or two.
        QCOMPARE(button->text().replace(u'\n', u' '), Text(label));
        const QSize text = button->fontMetrics().size(0, button->text());
        QVERIFY2(text.width() <= r.width() - 4 && text.height() <= r.height() - 4,
                 qPrintable(button->accessibleName()));
    }
    // Before any replay: no pause button, and nothing after the complete kana.
    QVERIFY(!controls().pauseButton()->isVisible());
    QVERIFY(controls().backButton()->isEnabled());
    QVERIFY(!controls().forwardButton()->isEnabled());
    QCOMPARE(description(),
             Text(PracticeTexts::kInvite) + u'。' + Text(PracticeTexts::kLeft).arg(strokeCount()));
}

void ReplayTest::eachControlAndKey_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Replay::Phase>("phase");
    // The strokes shown; -1: all of them, -2: all but one, -3: whatever a running clock shows.
    QTest::addColumn<int>("shown");
    using P = Replay::Phase;
    const auto repeated = [](const QString &step, int times) {
        QStringList out;
        for (int i = 0; i < times; ++i)
            out << step << u"done"_qs;
        return out;
    };
    const int n = int(StrokeData::Of(kKaPosition + 1).size());

    QTest::addRow("replay runs") << QStringList{u"replay"_qs, u"wait 300"_qs} << P::Playing << -3;
    QTest::addRow("replay ends on the complete kana")
        << QStringList{u"replay"_qs, u"done"_qs} << P::Idle << -1;
    QTest::addRow("slow runs") << QStringList{u"slow"_qs, u"wait 300"_qs} << P::Playing << -3;
    QTest::addRow("slow ends on the complete kana")
        << QStringList{u"slow"_qs, u"done"_qs} << P::Idle << -1;
    QTest::addRow("replay pauses")
        << QStringList{u"replay"_qs, u"wait 900"_qs, u"pause"_qs} << P::Paused << -3;
    QTest::addRow("replay goes on")
        << QStringList{u"replay"_qs, u"wait 900"_qs, u"pause"_qs, u"pause"_qs} << P::Playing << -3;
    QTest::addRow("space pauses") << QStringList{u"replay"_qs, u"wait 900"_qs, u"space"_qs}
                                  << P::Paused << -3;
    QTest::addRow("space goes on")
        << QStringList{u"slow"_qs, u"wait 900"_qs, u"space"_qs, u"space"_qs} << P::Playing << -3;
    QTest::addRow("a replay again from the start")
        << QStringList{u"replay"_qs, u"wait 1500"_qs, u"replay"_qs} << P::Playing << -3;
    QTest::addRow("back from the complete kana") << QStringList{u"back"_qs} << P::Stepped << -2;
    QTest::addRow("back to the clean sheet") << repeated(u"back"_qs, n) << P::Stepped << 0;
    QTest::addRow("back at the clean sheet does nothing")
        << repeated(u"back"_qs, n + 1) << P::Stepped << 0;
    QTest::addRow("forward from the clean sheet")
        << repeated(u"back"_qs, n) + repeated(u"forward"_qs, 1) << P::Stepped << 1;
    QTest::addRow("forward to the complete kana")
        << repeated(u"back"_qs, n) + repeated(u"forward"_qs, n) << P::Stepped << -1;
    QTest::addRow("forward at the end does nothing")
        << repeated(u"back"_qs, 1) + repeated(u"forward"_qs, 2) << P::Stepped << -1;
    QTest::addRow("comma steps back") << repeated(u"comma"_qs, n) << P::Stepped << 0;
    QTest::addRow("period steps forward")
        << repeated(u"comma"_qs, n) + repeated(u"period"_qs, n) << P::Stepped << -1;
    QTest::addRow("back during a replay drops the stroke being drawn")
        << QStringList{u"replay"_qs, u"wait 700"_qs, u"back"_qs} << P::Stepped << 0;
    QTest::addRow("forward from a pause finishes the stroke")
        << QStringList{u"replay"_qs, u"wait 700"_qs, u"pause"_qs, u"forward"_qs, u"done"_qs}
        << P::Stepped << 1;
    QTest::addRow("forward animates")
        << QStringList{u"back"_qs, u"forward"_qs} << P::Stepping << n - 1;
}

void ReplayTest::eachControlAndKey()
{
    QFETCH(QStringList, steps);
    QFETCH(Replay::Phase, phase);
    QFETCH(int, shown);

    offerAgain();
    m_window.form->lbKata->setFocus();
    for (const QString &s : std::as_const(steps)) {
        step(s);
        if (QTest::currentTestFailed())
            return;
    }
    const qsizetype n = strokeCount();
    const qsizetype expected = shown == -1   ? n
                               : shown == -2 ? n - 1
                               : shown == -3 ? replay().shown()
                                             : shown;
    QCOMPARE(replay().phase(), phase);
    QCOMPARE(replay().shown(), expected);
    QCOMPARE(practice().state(), Practice::State::Replaying);
    // The controls say what can be done.
    const bool pausable = phase == Replay::Phase::Playing || phase == Replay::Phase::Paused;
    QCOMPARE(controls().pauseButton()->isVisible(), pausable);
    if (pausable)
        QCOMPARE(controls().pauseButton()->text(),
                 Text(phase == Replay::Phase::Paused ? ReplayTexts::kGoOn : ReplayTexts::kPause));
    QCOMPARE(controls().pauseButton()->accessibleName(), controls().pauseButton()->text());
    if (phase == Replay::Phase::Idle || phase == Replay::Phase::Stepped) {
        QCOMPARE(controls().backButton()->isEnabled(), expected > 0);
        QCOMPARE(controls().forwardButton()->isEnabled(), expected < n);
    }
    // Where it stands, for a screen reader.
    const QString left = Text(PracticeTexts::kLeft).arg(n - expected);
    if (phase == Replay::Phase::Idle)
        QCOMPARE(description(),
                 Text(PracticeTexts::kInvite) + u'。' + Text(PracticeTexts::kLeft).arg(n));
    else
        QCOMPARE(description(), Text(ReplayTexts::kShown).arg(expected) + u'。' + left);
    // The picture is the clip's frame at the replay's moment.
    const QImage expectedPicture =
        ReplayPanel::Picture(ClipScene::forClip(kKaPosition + 1),
                             ReplayPanel::Background(ClipScene::forClip(kKaPosition + 1),
                                                     practice().view()->devicePixelRatioF()),
                             replay().frame(),
                             phase == Replay::Phase::Idle || phase == Replay::Phase::Stepped
                                 ? Text(PracticeTexts::kInvite)
                                 : QString());
    if (!replay().animating()) {
        // Within what a glyph cache of its own makes of the margin's text.
        const double d = MeanDifference(practice().view()->layer(), expectedPicture);
        QVERIFY2(d < 0.05, qPrintable(QString::number(d)));
    }
}

void ReplayTest::pauseHoldsThePicture()
{
    offerAgain();
    press(controls().replayButton());
    QTest::qWait(1200);
    press(controls().pauseButton());
    const int frame = replay().frame();
    const QImage held = practice().view()->layer();
    QTest::qWait(600);
    QCOMPARE(replay().frame(), frame);
    QCOMPARE(practice().view()->layer(), held);
    press(controls().pauseButton());
    // Going on answers the press with the next frame, not a frame's time later.
    QCOMPARE(replay().frame(), frame + 1);
    QVERIFY(practice().view()->layer() != held);
    QTRY_VERIFY(replay().frame() > frame + 5);
    // It goes on from where it was, not from the start: it ends before a whole replay's time.
    QTRY_COMPARE_WITH_TIMEOUT(replay().phase(), Replay::Phase::Idle, 5000 - 1200 + 2000);
}

// Not a speed figure (the benchmark has those): half the speed, not the same one.
void ReplayTest::slowReplayTakesTwiceAsLong()
{
    offerAgain();
    press(controls().replayButton());
    QTest::qWait(6000);
    QCOMPARE(replay().phase(), Replay::Phase::Idle);
    press(controls().slowButton());
    QTest::qWait(6000);
    QCOMPARE(replay().phase(), Replay::Phase::Playing);
    QVERIFY2(std::abs(replay().frame() - 90) < 20, qPrintable(QString::number(replay().frame())));
    waitUntilStill();
    // A step after a slow replay draws at that speed too: twice a normal step's frames' time, so
    // longer than a normal step by that time. The difference leaves out what a loaded machine
    // adds to both, the last paint and the wait's polling.
    const auto timedStep = [&] {
        press(controls().backButton());
        int first = -1;
        int last = -1;
        const QMetaObject::Connection seen =
            connect(&replay(), &Replay::frameChanged, this, [&](int frame) {
                if (first < 0)
                    first = frame;
                last = frame;
            });
        QElapsedTimer t;
        t.start();
        press(controls().forwardButton());
        waitUntilStill();
        disconnect(seen);
        return std::pair{t.elapsed(), last - first};
    };
    const qint64 slow = timedStep().first;
    press(controls().replayButton());
    waitUntilStill();
    const auto [normal, frames] = timedStep();
    const double frameTime = frames * Replay::FrameMs(Replay::Speed::Normal);
    QVERIFY(frames > 0);
    QVERIFY2(double(slow - normal) > frameTime / 2,
             qPrintable(u"%1 ms and %2 ms, %3 frames"_qs.arg(slow).arg(normal).arg(frames)));
}

void ReplayTest::keysLeaveTheListItsArrows()
{
    offerAgain();
    QListWidget &list = *m_window.form->lbKata;
    list.setFocus();
    press(controls().replayButton());
    // The pointer's press leaves the focus where it was.
    QCOMPARE(QApplication::focusWidget(), &list);
    for (const Qt::Key k : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up}) {
        const int row = list.currentRow();
        key(k);
        QVERIFY(list.currentRow() != row);
        QCOMPARE(replay().phase(), Replay::Phase::Playing);
    }
    // Space pauses whatever has the focus, the show button too; Enter still presses that.
    m_window.form->Button1->setFocus();
    key(Qt::Key_Space);
    QCOMPARE(replay().phase(), Replay::Phase::Paused);
    QVERIFY(m_window.form->Button1->isEnabled());
    key(Qt::Key_Space);
    QCOMPARE(replay().phase(), Replay::Phase::Playing);
    waitUntilStill();
    // Once nothing runs, Space is the focused button's again.
    key(Qt::Key_Space);
    QVERIFY(!m_window.form->Button1->isEnabled());
    QCOMPARE(practice().state(), Practice::State::Off);
    m_window.waitForCompletion();
}

void ReplayTest::noInkWhileAnimating()
{
    offerAgain();
    for (QPushButton *button : {controls().replayButton(), controls().slowButton()}) {
        press(button);
        draw(0);
        QCOMPARE(practice().state(), Practice::State::Replaying);
        QVERIFY(practice().view()->inkBounds().isEmpty());
        QVERIFY(replay().animating());
    }
    press(controls().backButton());
    press(controls().forwardButton());
    QCOMPARE(replay().phase(), Replay::Phase::Stepping);
    draw(0);
    QCOMPARE(practice().state(), Practice::State::Replaying);
    QVERIFY(practice().view()->inkBounds().isEmpty());
}

void ReplayTest::practiceFromAStoppedPanel_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addRow("paused") << QStringList{u"replay"_qs, u"wait 900"_qs, u"pause"_qs};
    QTest::addRow("stepped back") << QStringList{u"back"_qs};
    QTest::addRow("stepped forward")
        << QStringList{u"back"_qs, u"back"_qs, u"forward"_qs, u"done"_qs};
    QTest::addRow("ended") << QStringList{u"replay"_qs, u"done"_qs};
}

void ReplayTest::practiceFromAStoppedPanel()
{
    QFETCH(QStringList, steps);
    offerAgain();
    for (const QString &s : std::as_const(steps))
        step(s);
    draw(0);
    QCOMPARE(practice().state(), Practice::State::Practising);
    QCOMPARE(practice().session()->due(), 1);
    QVERIFY(!controls().isVisible());
    QCOMPARE(description(), practice().session()->description());
    // The practice's sheet, not the replay's picture: the first stroke in black, no second one.
    QVERIFY(practice().view()->layer() != QImage());
    QCOMPARE(replay().phase(), Replay::Phase::Idle);
}

void ReplayTest::showButtonEndsAReplay()
{
    show(kKaPosition);
    press(controls().slowButton());
    QTest::qWait(500);
    QSignalSpy frames(&replay(), &Replay::frameChanged);
    QTest::mouseClick(m_window.form->Button1, Qt::LeftButton);
    QVERIFY(!m_window.form->Button1->isEnabled());
    QCOMPARE(practice().state(), Practice::State::Off);
    QVERIFY(!practice().view()->isVisible());
    QVERIFY(!controls().isVisible());
    QCOMPARE(replay().phase(), Replay::Phase::Idle);
    QTest::qWait(300);
    QCOMPARE(frames.count(), 0);
    // The clip plays as before, and its end offers the controls afresh.
    m_window.waitForCompletion();
    QCOMPARE(practice().state(), Practice::State::Invited);
    QVERIFY(controls().isVisible());
    QVERIFY(!controls().pauseButton()->isVisible());
    QCOMPARE(replay().phase(), Replay::Phase::Idle);
    QCOMPARE(description(),
             Text(PracticeTexts::kInvite) + u'。' + Text(PracticeTexts::kLeft).arg(strokeCount()));
}

void ReplayTest::framesAreTheClipsFrames_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("slow");
    QTest::addRow("first kana") << 0 << false;
    QTest::addRow("ka") << kKaPosition << false;
    QTest::addRow("ka slow") << kKaPosition << true;
    QTest::addRow("a voiced kana") << 50 << false;
    QTest::addRow("the last kana") << 70 << true;
}

// The bounds are what the codec loses: measured on both editions' rows, a mean of at most 1.01 per
// channel and at most 23.1 in the worst 8 x 8 block, at the strokes' edges; a stroke drawn a
// tenth of a second off is more than 100 away in some block.
void ReplayTest::framesAreTheClipsFrames()
{
    QFETCH(int, position);
    QFETCH(bool, slow);
    constexpr double kMeanBound = 1.5;
    constexpr double kBlockBound = 32;
    constexpr int kShown = ClipScene::kShownWidth / 2; // what the panel shows of the clip
    show(position);
    // The file the showing wrote: the one the next showing does not.
    const QString clip = m_window.dir->filePath(TempFileName(FileCheck == 1 ? 2 : 1));
    QCOMPARE(ClipDecoder::Title(clip), QString(QChar(KanaRowOf(position + 1).kana)));
    // The first picture painted in each tenth of the clip while it plays: a replay keeps to the
    // clock, so where painting is slow (a sanitized build, a loaded machine) it leaves frames out,
    // and its end may come before the last frame was painted playing; that one then comes with
    // the invitation, and is compared below.
    QMap<int, QImage> pictures;
    int wanted = 0;
    const QMetaObject::Connection taken =
        connect(&replay(), &Replay::frameChanged, this, [&](int frame) {
            if (replay().phase() == Replay::Phase::Playing && frame >= wanted) {
                pictures[frame] = practice().view()->layer();
                wanted = (frame / 10 + 1) * 10;
            }
        });
    press(slow ? controls().slowButton() : controls().replayButton());
    waitUntilStill();
    disconnect(taken);
    QVERIFY2(pictures.size() >= Timeline::kFrameCount / 20,
             qPrintable(QString::number(pictures.size())));
    const QSize size = ClipScene::kFrameSize / 2;
    // The replay ends on the clip's last frame, however late it came: the same but for the
    // invitation's column.
    constexpr int kLast = Timeline::kFrameCount - 1;
    QCOMPARE(replay().frame(), kLast);
    QImage clipEnd = ClipDecoder::FrameAt(clip, qint64((kLast + 0.5) * 1e6 / Timeline::kFps), size);
    QVERIFY(!clipEnd.isNull());
    QImage replayEnd =
        practice().view()->layer().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect text =
        QRectF(PracticePicture::TextArea().topLeft() / 2, PracticePicture::TextArea().size() / 2)
            .toAlignedRect();
    for (QImage *image : {&clipEnd, &replayEnd}) {
        // Scaled, the layer keeps the screen's pixel ratio: blanked in pixels, not points.
        image->setDevicePixelRatio(1);
        *image = image->convertToFormat(QImage::Format_RGB32);
        QPainter(image).fillRect(text, Qt::white);
    }
    const double lastMean = MeanDifference(replayEnd, clipEnd, kShown);
    const double lastBlock = WorstBlock(replayEnd, clipEnd, kShown);
    QVERIFY2(lastMean <= kMeanBound && lastBlock <= kBlockBound,
             qPrintable(u"the last frame: mean %1, block %2"_qs.arg(lastMean).arg(lastBlock)));
    double worstMean = 0;
    double worstBlock = 0;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        const qint64 us = qint64((it.key() + 0.5) * 1e6 / Timeline::kFps);
        const QImage decoded = ClipDecoder::FrameAt(clip, us, size);
        QVERIFY(!decoded.isNull());
        const QImage picture =
            it.value().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double mean = MeanDifference(picture, decoded, kShown);
        const double block = WorstBlock(picture, decoded, kShown);
        worstMean = std::max(worstMean, mean);
        worstBlock = std::max(worstBlock, block);
        const QString at = u"frame %1: mean %2, block %3"_qs.arg(it.key()).arg(mean).arg(block);
        QVERIFY2(mean <= kMeanBound && block <= kBlockBound, qPrintable(at));
        // Where the clip moved in the last tenth of a second, the check sees a picture that late.
        const QImage early = ClipDecoder::FrameAt(clip, std::max<qint64>(0, us - 100000), size);
        if (WorstBlock(early, decoded, kShown) > 4 * kBlockBound)
            QVERIFY2(WorstBlock(picture, early, kShown) > 4 * kBlockBound, qPrintable(at));
    }
    qInfo("worst mean difference per channel %.3f, worst 8 x 8 block %.3f; at the end %.3f, %.3f",
          worstMean, worstBlock, lastMean, lastBlock);
}

void ReplayTest::picturesAreDrawnAtTheScreensPixels()
{
    offerAgain();
    press(controls().backButton());
    const qreal ratio = practice().view()->devicePixelRatioF();
    QCOMPARE(qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_qs).toDouble(), ratio);
    const QImage &layer = practice().view()->layer();
    QCOMPARE(layer.size(), (ClipScene::kFrameSize / 2) * ratio);
    QCOMPARE(layer.devicePixelRatio(), ratio);
    // At twice the density the strokes are the clip's own frame pixel for pixel, but for the
    // invitation's text; once scaled, as the clip is shown, the same as at one.
    const QImage frame = ClipScene::forClip(kKaPosition + 1).frame(replay().frame());
    const QImage half =
        frame.scaled(ClipScene::kFrameSize / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage shown =
        layer.scaled(ClipScene::kFrameSize / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect box = Practice::Box().toRect();
    QVERIFY2(MeanDifference(shown.copy(box), half.copy(box)) < 1.0,
             qPrintable(QString::number(MeanDifference(shown.copy(box), half.copy(box)))));
    if (ratio == 2) {
        const QRect fullBox = ClipScene::kBox.toRect();
        QVERIFY2(
            MeanDifference(layer.copy(fullBox), frame.copy(fullBox)) < 0.5,
            qPrintable(QString::number(MeanDifference(layer.copy(fullBox), frame.copy(fullBox)))));
    }
}

QTEST_MAIN(ReplayTest)
#include "tst_replay.moc"
