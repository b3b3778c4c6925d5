/*
 * Runs the writing practice as a state machine: the view's pointer signals, the clip showings and
 * the replay move it between states. A press may start a practice and always begins a line, moves
 * lengthen it, and the release hands it to the session, whose verdict decides what is kept.
 * refresh() then rebuilds the picture and the spoken description from the state, so a change of
 * state has to come before it. The scene and the session exist only from the first showingEnded()
 * on, and the state Off keeps presses away until then. Points come in panel pixels, are checked in
 * the 109-unit box and are painted in frame pixels, two to a panel pixel.
 */
#include "practice.h"

#include "kanatable.h"
#include "practicetexts.h"
#include "practiceview.h"
#include "replaypanel.h"
#include "strokedata.h"

#include <QLineF>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <utility>

using Verdict = StrokeChecker::Verdict;

namespace {

constexpr double kUnit = ClipScene::kBox.width() / ClipScene::kStrokeBox; // frame pixels

// The 109-unit box to frame pixels.
QTransform UnitsToFrame()
{
    // The left factor of a QTransform product is applied first: the point is scaled, then moved,
    // so (0, 0) lands on the box's top left corner. Swapped, the box's offset would be scaled as
    // well.
    return QTransform::fromScale(kUnit, kUnit) *
           QTransform::fromTranslate(ClipScene::kBox.left(), ClipScene::kBox.top());
}

// Katakana and hiragana of the same sound lie this far apart in Unicode, from ぁ/ァ to ゖ/ヶ.
constexpr char16_t kKatakanaAfterHiragana = u'ァ' - u'ぁ';

bool IsKatakana(char16_t kana)
{
    // The range ends at ヶ because the letters after it, such as ヷ, have no hiragana at the same
    // distance.
    return kana >= u'ァ' && kana <= u'ヶ';
}

} // namespace

Practice::Practice(QWidget &panel, QObject *parent)
    : QObject(parent), m_panel(panel), m_view(new PracticeView(&panel)),
      m_replay(new ReplayPanel(*m_view, this))
{
    connect(m_view, &PracticeView::pressed, this, &Practice::press);
    connect(m_view, &PracticeView::moved, this, &Practice::move);
    connect(m_view, &PracticeView::released, this, &Practice::release);
    // The clean sheet drawn while the pointer comes to the box, so that the press paints at once.
    connect(m_view, &PracticeView::pointerOverBox, this, [this] {
        // In these two states a scene is certain to exist, which sheet() dereferences; before the
        // first showing there is none.
        if (m_state == State::Invited || m_state == State::Replaying)
            sheet();
    });
    connect(m_replay, &ReplayPanel::changed, this, [this] {
        // Only a replay that has moved takes over from the invitation. A signal in another state
        // leaves that state alone and just renews the description.
        if (m_state == State::Invited && m_replay->moved())
            m_state = State::Replaying;
        describe();
    });
    m_hintRun.setDuration(kHintRunMs);
    m_hintRun.setStartValue(0.0);
    m_hintRun.setEndValue(1.0);
    connect(&m_hintRun, &QVariantAnimation::valueChanged, this, &Practice::hintRan);
    // Reached only when the run comes to its end, not through stop(), so a hint cut short never
    // turns red here. The overlay gives way to the same stroke painted in the layer.
    connect(&m_hintRun, &QVariantAnimation::finished, this, [this] {
        m_hint = PracticePicture::Hint::Red;
        m_view->setOverlay({}, {});
        refresh();
    });
    m_flash.setSingleShot(true);
    m_flash.setInterval(kFlashMs);
    // A single-shot timer is no longer active when it fires, so this refresh() puts the text back.
    connect(&m_flash, &QTimer::timeout, this, &Practice::refresh);
}

Practice::~Practice() = default;

QRectF Practice::Box()
{
    const QRectF box = ClipScene::kBox;
    return QRectF(box.topLeft() / 2, box.size() / 2);
}

QPointF Practice::ToStrokeBox(QPointF panelPosition)
{
    // The inverse of FromStrokeBox(). Nothing is clamped: a line that leaves the box goes on with
    // coordinates below 0 or beyond the box's size.
    return (panelPosition * 2 - ClipScene::kBox.topLeft()) / kUnit;
}

QPointF Practice::FromStrokeBox(QPointF strokeBoxPoint)
{
    return (strokeBoxPoint * kUnit + ClipScene::kBox.topLeft()) / 2;
}

Practice::Sound Practice::SoundOf(int clipNumber)
{
    const KanaRow &row = KanaRowOf(clipNumber);
    const QString reading = QString::fromLatin1(row.reading);
    // A learner of katakana reads hiragana already: the sound in it, the romaji beside.
    if (IsKatakana(row.kana)) {
        // For example ア, U+30A2, less 0x60 gives あ, U+3042.
        const QString hiragana(QChar(char16_t(row.kana - kKatakanaAfterHiragana)));
        return {hiragana, reading,
                QString::fromUtf16(PracticeTexts::kFromMemoryOf)
                    .arg(hiragana, QString::fromUtf16(Edition().scriptName))};
    }
    return {reading, QString(), QString::fromUtf16(PracticeTexts::kFromMemory).arg(reading)};
}

QStringList Practice::phrases() const
{
    switch (m_state) {
    case State::Off:
        return {};
    case State::Invited:
    case State::Replaying:
        return {QString::fromUtf16(PracticeTexts::kInvite)};
    case State::Practising:
        if (m_session->complete())
            return {m_session->text(), QString::fromUtf16(PracticeTexts::kFromMemoryInvite)};
        break;
    case State::FromMemory:
        if (m_session->complete() && m_session->helped())
            return {QString::fromUtf16(PracticeTexts::kDoneWithHelp),
                    QString::fromUtf16(PracticeTexts::kFromMemoryAgain)};
        break;
    }
    // Reached only while practising or writing from memory, when the session exists. An empty text
    // becomes no phrase at all, so that joining adds no stray separator.
    const QString said = m_session->text();
    return said.isEmpty() ? QStringList() : QStringList{said};
}

QString Practice::text() const
{
    return phrases().join(u' ');
}

// The identity except from memory, where the session's frame is carried over to frame pixels:
// pixels to units, model to learner, units back to pixels. toModel() runs from the learner to the
// model and is therefore inverted. A frame shifted by 10 units moves a hint by 10 * kUnit pixels.
QTransform Practice::learner() const
{
    if (m_state != State::FromMemory)
        return {};
    const QTransform toFrame = UnitsToFrame();
    return toFrame.inverted() * m_session->frame().toModel().inverted() * toFrame;
}

void Practice::showingStarted()
{
    // Off and no line in progress come first: from here on press(), move() and release() all
    // return at once.
    m_state = State::Off;
    m_drawing = false;
    m_hintRun.stop();
    m_replay->withdraw();
    // A showing needs none of the panel's pictures: each is drawn again when next needed, so a
    // showing after a practice holds no more memory than the first.
    m_sheet = QImage();
    m_blankSheet = QImage();
    m_view->clear();
    m_view->hide();
    describe();
}

void Practice::showingEnded(int clipNumber)
{
    m_state = State::Invited;
    // A repeated showing of the same clip keeps its scene, sound and session; only the session's
    // progress is reset below. The scene is tested too, since the clip number alone has a starting
    // value before anything is loaded.
    if (clipNumber != m_clip || !m_scene) {
        m_scene.emplace(ClipScene::forClip(clipNumber));
        m_sound = SoundOf(clipNumber);
        m_session.emplace(StrokeData::Of(clipNumber));
        m_clip = clipNumber;
        double longest = 0;
        for (qsizetype i = 0; i < m_session->strokeCount(); ++i)
            longest = std::max(longest, StrokeChecker::Length(m_session->checker().line(i)));
        // With a longest stroke of 80 units, a line is kept up to 240.
        m_keptLength = kKeptLength * longest;
        m_sheet = QImage();
        m_blankSheet = QImage();
    }
    m_session->restart();
    m_view->setInk({});
    m_view->setOverlay({}, {});
    m_view->setBox(Box());
    refresh();
    // The clean sheet is the replay's background as well; a showing that is only watched, the
    // pointer never over the box, never draws it.
    m_replay->offer(*m_scene, [this] { return sheet(); });
    m_view->show();
}

const QImage &Practice::sheet()
{
    const qreal ratio = m_view->devicePixelRatioF();
    // The ratio changes when the window moves to a screen of another scale, and the picture is
    // then drawn afresh at the new pixels.
    if (m_sheet.isNull() || m_sheet.devicePixelRatio() != ratio)
        m_sheet = ReplayPanel::Background(*m_scene, ratio);
    return m_sheet;
}

void Practice::prepareBlankSheet()
{
    const qreal ratio = m_view->devicePixelRatioF();
    if (m_blankSheet.isNull() || m_blankSheet.devicePixelRatio() != ratio)
        m_blankSheet = PracticePicture::Sheet(
            [this](QPainter &painter) {
                ClipScene::paintBlankSheet(painter, m_sound.large, m_sound.small);
            },
            ratio);
}

void Practice::startPractice(State state)
{
    // refresh() takes the blank sheet as it is and never draws it, so it must be ready before the
    // state becomes FromMemory.
    if (state == State::FromMemory)
        prepareBlankSheet();
    m_replay->withdraw();
    m_state = state;
    m_session->restart(state == State::FromMemory ? LearnerFrame::Placement::Anywhere
                                                  : LearnerFrame::Placement::Traced);
    m_written.clear();
    m_refused.clear();
    m_hint = PracticePicture::Hint::None;
    m_hintRun.stop();
    m_view->setOverlay({}, {});
}

void Practice::press(QPointF position)
{
    if (m_state == State::Off || !Box().contains(position) || m_replay->animating())
        return;
    // The press that starts a practice is also the first point of its first line. A practice just
    // started skips the two questions to the session below; a completed kana, traced or from
    // memory, leads to a new try from memory.
    if (m_state == State::Invited || m_state == State::Replaying)
        startPractice(State::Practising);
    else if (m_session->ignoresPresses())
        return;
    else if (m_session->complete())
        startPractice(State::FromMemory);
    // A new try wipes the last refused one; the model, once run, fades.
    m_refused.clear();
    // While the hint runs m_hint is None, so the animation has to be asked as well. This must
    // precede the stop() below, which would hide that it was running.
    if (m_hint == PracticePicture::Hint::Red || m_hintRun.state() == QAbstractAnimation::Running)
        m_hint = PracticePicture::Hint::Pale;
    m_hintRun.stop();
    m_view->setOverlay({}, {});
    m_drawing = true;
    // The line is never empty while m_drawing holds, which move() and release() rely on when they
    // call last().
    m_drawn = {ToStrokeBox(position)};
    m_drawnLength = 0;
    refresh();
    m_view->setInk({position});
}

void Practice::move(QPointF position)
{
    if (!m_drawing)
        return;
    // The point that crosses the limit is still kept, so the line stays recognisable as too long:
    // at a limit of 240, a step of 5 from 238 stores 243 and later points are dropped. The ink on
    // the screen follows the pointer regardless.
    if (m_drawnLength <= m_keptLength) {
        const QPointF point = ToStrokeBox(position);
        m_drawnLength += QLineF(m_drawn.last(), point).length();
        m_drawn.append(point);
    }
    m_view->addInk(position);
}

void Practice::release(QPointF position)
{
    if (!m_drawing)
        return;
    m_drawing = false;
    // The pointer may be released where no move was reported. A tap without movement adds nothing
    // and leaves a line of one point.
    if (m_drawnLength <= m_keptLength && m_drawn.last() != ToStrokeBox(position))
        m_drawn.append(ToStrokeBox(position));
    const Verdict verdict = m_session->take(m_drawn);
    m_view->setInk({});
    if (verdict != Verdict::Right) {
        for (const QPointF &point : std::as_const(m_drawn))
            m_refused.append(point * kUnit + ClipScene::kBox.topLeft());
        if (m_session->hinting())
            startHint();
        // Must run before refresh(), which leaves the text out while the timer is active; the same
        // text painted again would otherwise show no change.
        if (m_session->repeated())
            m_flash.start();
    } else {
        // Only from memory are the learner's own lines shown afterwards; in tracing the model's
        // strokes stand in for them.
        if (m_state == State::FromMemory)
            m_written.append(UnitsToFrame().map(m_drawn));
        m_hint = PracticePicture::Hint::None;
        m_hintRun.stop();
        m_view->setOverlay({}, {});
    }
    refresh();
    // Drawn once the traced kana's last picture is on the screen, so that the next press paints
    // at once; a showing that is only watched never draws it.
    if (m_state == State::Practising && m_session->complete())
        QTimer::singleShot(0, this, &Practice::prepareBlankSheet);
}

void Practice::clear()
{
    if (m_state != State::Practising && m_state != State::FromMemory)
        return;
    m_drawing = false;
    // The state is passed on unchanged, so a kana being written from memory starts again from
    // memory, and a completed one loses its mark.
    startPractice(m_state);
    m_view->setInk({});
    refresh();
}

void Practice::startHint()
{
    // None keeps the whole stroke out of the layer while the overlay grows along it. The stop() is
    // needed because start() does nothing to an animation already running, which has to begin
    // again at zero.
    m_hint = PracticePicture::Hint::None;
    m_hintRun.stop();
    m_hintRun.start();
}

void Practice::hintRan(const QVariant &value)
{
    // A complete kana has no due stroke, and due() could not be used as an index.
    if ((m_state != State::Practising && m_state != State::FromMemory) || m_session->complete())
        return;
    const StrokeTrace &stroke = m_scene->strokes()[m_session->due()];
    m_view->setOverlay(learner().map(stroke.leading(value.toDouble() * stroke.length())),
                       PracticePicture::kHintRed);
}

void Practice::refresh()
{
    PracticePicture::Content content;
    // The other states leave the scene null, which makes the layer the text alone, or nothing at
    // all when Off.
    content.text = m_flash.isActive() ? QString() : text();
    if (m_state == State::Practising || m_state == State::FromMemory) {
        const bool fromMemory = m_state == State::FromMemory;
        content.scene = &*m_scene;
        content.sheet = fromMemory ? &m_blankSheet : &sheet();
        // The index of the due stroke is at the same time the number of strokes finished before
        // it.
        content.done = m_session->due();
        content.complete = m_session->complete();
        content.refused = m_refused;
        content.refusedFaded = m_session->hinting();
        content.learner = learner();
        // Tracing marks the start from the first miss on, writing from memory from the second. The
        // test for completion guards the index into the strokes.
        if (m_session->misses() >= (fromMemory ? kStartFromMemoryAfter : kStartAfter) &&
            !m_session->complete())
            content.start = content.learner.map(m_scene->strokes()[m_session->due()].start());
        content.hint = m_hint;
        content.fromMemory = fromMemory;
        content.written = m_written;
        content.helped = fromMemory && m_session->helped();
    }
    const PracticePicture::Piece layer =
        PracticePicture::Layer(content, m_view->devicePixelRatioF());
    m_view->setLayer(layer.image, layer.at);
    describe();
}

void Practice::describe()
{
    QString description;
    if (m_state == State::Replaying)
        description = m_replay->description();
    // A replay with no description of its own falls back to the invitation. When no branch
    // applies, as in Off, the description is cleared.
    if (description.isEmpty() && (m_state == State::Invited || m_state == State::Replaying))
        description = text() + QChar(u'。') +
                      QString::fromUtf16(PracticeTexts::kLeft).arg(m_session->strokeCount());
    else if ((m_state == State::Practising || m_state == State::FromMemory) &&
             m_session->complete())
        description = phrases().join(u'。');
    else if (m_state == State::Practising)
        description = m_session->description();
    else if (m_state == State::FromMemory)
        description = (phrases() << m_sound.prompt).join(u'。') + u'。' +
                      QString::fromUtf16(PracticeTexts::kLeft).arg(m_session->left());
    m_panel.setAccessibleDescription(description);
}
