#include "replay.h"

#include <algorithm>
#include <cmath>

Replay::Replay(QObject *parent) : QObject(parent)
{
    // A coarse timer would show frames up to a twentieth of its interval late.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Replay::tick);
}

double Replay::FrameMs(Speed speed)
{
    return (speed == Speed::Slow ? 2000.0 : 1000.0) / Timeline::kFps;
}

void Replay::start(const Timeline &timeline)
{
    m_timeline.emplace(timeline);
    m_speed = Speed::Normal;
    stop();
}

void Replay::stop()
{
    m_timer.stop();
    m_frame = Timeline::kFrameCount - 1;
    setPhase(Phase::Idle);
}

qsizetype Replay::started(int frame) const
{
    qsizetype n = 0;
    while (n < strokeCount() && m_timeline->started(n, frame))
        ++n;
    return n;
}

qsizetype Replay::shown() const
{
    qsizetype n = 0;
    while (n < strokeCount() && m_timeline->finished(n, m_frame))
        ++n;
    return n;
}

int Replay::frameShowing(qsizetype strokes) const
{
    if (strokes == 0)
        return 0;
    int frame = 0;
    while (frame < Timeline::kFrameCount - 1 && !m_timeline->finished(strokes - 1, frame))
        ++frame;
    return frame;
}

void Replay::play(Speed speed)
{
    if (!m_timeline)
        return;
    m_speed = speed;
    // The replay ends when the frame after the clip's last would be due: 5 s, or 10 s slow.
    run(Phase::Playing, 0, Timeline::kFrameCount);
}

void Replay::pause()
{
    if (m_phase != Phase::Playing)
        return;
    m_timer.stop();
    setPhase(Phase::Paused);
}

void Replay::resume()
{
    // From the next frame, shown at once: from the frame held, the press would show nothing new
    // for up to a frame's time.
    if (m_phase == Phase::Paused)
        run(Phase::Playing, std::min(m_frame + 1, Timeline::kFrameCount - 1),
            Timeline::kFrameCount);
}

void Replay::back()
{
    if (!m_timeline || !canBack())
        return;
    m_timer.stop();
    moveTo(Phase::Stepped, frameShowing(started(m_frame) - 1));
}

void Replay::forward()
{
    if (!m_timeline)
        return;
    // Pressed again while a stroke is drawn: that one is done at once, the next one begins.
    if (m_phase == Phase::Stepping)
        show(m_to);
    if (!canForward()) {
        m_timer.stop();
        setPhase(Phase::Stepped);
        return;
    }
    run(Phase::Stepping, m_frame, frameShowing(shown() + 1));
}

void Replay::run(Phase phase, int from, int to)
{
    m_from = from;
    m_to = to;
    m_timer.stop();
    moveTo(phase, from);
    // As the player times a showing: the clock starts once the first frame is shown, so that
    // drawing it makes no later frame late.
    m_clock.start();
    tick();
}

double Replay::elapsedMs() const
{
    return double(m_clock.nsecsElapsed()) / 1e6;
}

void Replay::tick()
{
    const double frameMs = FrameMs(m_speed);
    const int due = m_from + int(std::floor(elapsedMs() / frameMs + 1e-9));
    if (due >= m_to) {
        if (m_phase == Phase::Playing)
            moveTo(Phase::Idle, Timeline::kFrameCount - 1);
        else
            moveTo(Phase::Stepped, m_to);
        return;
    }
    show(due);
    if (due + 1 < m_to)
        emit frameComing(due + 1);
    // For the next frame's due time on the clock as it reads now, after this frame's work: an
    // interval from before it would make every frame late by the work of the one before.
    const double nextMs = double(due + 1 - m_from) * frameMs;
    m_timer.start(std::max(0, int(std::ceil(nextMs - elapsedMs()))));
}

void Replay::show(int frame)
{
    if (frame == m_frame)
        return;
    m_frame = frame;
    emit frameChanged(frame);
}

void Replay::setPhase(Phase phase)
{
    m_phase = phase;
    emit phaseChanged();
}

void Replay::moveTo(Phase phase, int frame)
{
    // The phase first, so that the new frame is drawn as what it is.
    m_phase = phase;
    show(frame);
    emit phaseChanged();
}
