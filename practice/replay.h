#pragma once

#include "timeline.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

// When each picture of a replay is due: the clip's own frames on a clock of the program's, at the
// clip's speed or at half of it, and the stepping from stroke to stroke. It draws nothing.
class Replay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Replay)

public:
    enum class Phase
    {
        Idle,     // the complete kana, as a showing or a replay leaves it
        Playing,  // a replay
        Paused,   // a replay, paused
        Stepping, // one stroke being drawn
        Stepped,  // a step done, back or forward
    };
    enum class Speed
    {
        Normal,
        Slow, // half the clip's speed
    };

    explicit Replay(QObject *parent = nullptr);

    // Idle on the last frame of a clip with that timeline.
    void start(const Timeline &timeline);
    // Idle, the clock stopped.
    void stop();

    void play(Speed speed);
    void pause();
    void resume();
    // The last stroke shown taken away, at once.
    void back();
    // The next stroke drawn, at the speed of the last replay.
    void forward();

    Phase phase() const { return m_phase; }
    Speed speed() const { return m_speed; }
    bool animating() const { return m_phase == Phase::Playing || m_phase == Phase::Stepping; }
    int frame() const { return m_frame; }
    qsizetype strokeCount() const { return m_timeline ? m_timeline->strokeCount() : 0; }
    // The strokes drawn whole in the frame shown.
    qsizetype shown() const;
    bool canBack() const { return started(m_frame) > 0; }
    bool canForward() const { return shown() < strokeCount(); }

    // How long a frame is shown at that speed.
    static double FrameMs(Speed speed);

signals:
    // A new frame is to be shown now.
    void frameChanged(int frame);
    // The frame due next, unless the run is stopped first: what it takes to show it is best done
    // now, while it is not yet due.
    void frameComing(int frame);
    // The phase, or what the controls offer, has changed.
    void phaseChanged();

private:
    qsizetype started(int frame) const;
    // The first frame in which the first `strokes` strokes are whole and no other has begun.
    int frameShowing(qsizetype strokes) const;
    void run(Phase phase, int from, int to);
    void tick();
    double elapsedMs() const;
    void show(int frame);
    void setPhase(Phase phase);
    void moveTo(Phase phase, int frame);

    std::optional<Timeline> m_timeline;
    Phase m_phase = Phase::Idle;
    Speed m_speed = Speed::Normal;
    int m_frame = Timeline::kFrameCount - 1;
    // A run: frame m_from was on the screen when the clock started, and it ends when m_to is due.
    int m_from = 0;
    int m_to = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
