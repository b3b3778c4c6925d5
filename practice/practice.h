#pragma once

#include "clipscene.h"
#include "practicepicture.h"
#include "practicesession.h"

#include <QImage>
#include <QObject>
#include <QPolygonF>
#include <QStringList>
#include <QTimer>
#include <QTransform>
#include <QVariantAnimation>

#include <optional>

class PracticeView;
class QWidget;
class ReplayPanel;

// Writing practice in the video panel: after a showing the learner traces the kana the panel
// shows in its box, and each stroke is checked as it is released.
class Practice final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Practice)

public:
    enum class State
    {
        Off,        // before the first showing, and while a clip plays
        Invited,    // a showing has ended: the panel still shows its last frame
        Replaying,  // the replay's pictures; a press starts a practice unless they move
        Practising, // the clean sheet, taking ink
        FromMemory, // after a traced kana: a blank box, the kana named by its sound only
    };

    static constexpr int kHintRunMs = 600;
    static constexpr int kFlashMs = 180; // a repeated text is gone this long before it returns
    // Refused tries at a stroke before its start is marked: in tracing the model's place shows
    // where it starts, from memory the learner has a second try at recalling it first.
    static constexpr int kStartAfter = 1;
    static constexpr int kStartFromMemoryAfter = 2;
    // A line this many times as long as the kana's longest stroke is no stroke of it, and is
    // refused whatever it is: its further points are not kept, so a drag without end costs no
    // memory and no time at its release.
    static constexpr double kKeptLength = 3;

    explicit Practice(QWidget &panel, QObject *parent = nullptr);
    ~Practice() override;

    PracticeView *view() const { return m_view; }
    ReplayPanel *replay() const { return m_replay; }
    State state() const { return m_state; }
    const PracticeSession *session() const { return m_session ? &*m_session : nullptr; }
    int clipNumber() const { return m_clip; }
    // What the panel says now.
    QString text() const;

    void showingStarted();
    void showingEnded(int clipNumber);
    // Back to the clean sheet, the practice started again as it was.
    void clear();

    // The practice box in the panel's pixels.
    static QRectF Box();
    // A panel position in KanjiVG's 109-unit box, and back.
    static QPointF ToStrokeBox(QPointF panelPosition);
    static QPointF FromStrokeBox(QPointF strokeBoxPoint);

    // The kana named by its sound: the line shown large, the one shown small, and what a screen
    // reader says to ask for it from memory.
    struct Sound
    {
        QString large;
        QString small;
        QString prompt;
    };
    static Sound SoundOf(int clipNumber);

private:
    // The view's pointer, in the panel's pixels.
    void press(QPointF position);
    void move(QPointF position);
    void release(QPointF position);
    // The clean sheet, drawn at the first call after a showing (the pointer over the box, a
    // press, the replay's first picture), at the view's pixels.
    const QImage &sheet();
    // The page written on from memory, at the view's pixels.
    void prepareBlankSheet();
    void startPractice(State state);
    // What is said now, phrase by phrase.
    QStringList phrases() const;
    // Frame pixels: the model's box to the learner's, where from memory the hints go.
    QTransform learner() const;
    void startHint();
    void hintRan(const QVariant &value);
    void refresh();
    void describe();

    QWidget &m_panel;
    PracticeView *m_view = nullptr;
    ReplayPanel *m_replay = nullptr;
    State m_state = State::Off;
    int m_clip = 0;
    std::optional<ClipScene> m_scene;
    // At the view's pixels, from the first need after a showing to the next showing: the scene's
    // background, and the page written on from memory.
    QImage m_sheet;
    QImage m_blankSheet;
    Sound m_sound;
    QList<QPolygonF> m_written; // from memory: the accepted lines, in frame pixels
    std::optional<PracticeSession> m_session;
    bool m_drawing = false;
    QPolygonF m_drawn; // in the 109-unit box
    double m_drawnLength = 0;
    double m_keptLength = 0; // in the 109-unit box: kKeptLength times the longest stroke
    QPolygonF m_refused;
    PracticePicture::Hint m_hint = PracticePicture::Hint::None;
    QVariantAnimation m_hintRun;
    QTimer m_flash;
};
