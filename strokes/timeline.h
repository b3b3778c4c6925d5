#pragma once

#include <QList>

// When each stroke is drawn. All clips of an edition share one pen speed, so the learner sees the
// same pace in every clip; a short stroke still takes long enough to be followed.
class Timeline
{
public:
    static constexpr int kFps = 30;
    static constexpr int kFrameCount = 150;
    static constexpr double kLeadIn = 0.5;       // seconds of empty box before the first stroke
    static constexpr double kPause = 0.2;        // between two strokes
    static constexpr double kMinDuration = 0.25; // of one stroke
    static constexpr int kLastStrokeFrame = 125; // by which every stroke is finished

    // The strokes' lengths in frame pixels, in writing order, drawn at speed frame pixels per
    // second (the edition's pen speed).
    Timeline(const QList<double> &lengths, double speed);

    double speed() const { return m_speed; }

    qsizetype strokeCount() const { return m_starts.size(); }
    double start(qsizetype stroke) const { return m_starts[stroke]; }
    double end(qsizetype stroke) const { return m_ends[stroke]; }

    static double timeOf(int frame) { return double(frame) / kFps; }
    bool started(qsizetype stroke, int frame) const;
    bool finished(qsizetype stroke, int frame) const;
    // How much of the stroke is drawn at that frame, from 0 to 1.
    double progress(qsizetype stroke, int frame) const;

private:
    double m_speed;
    QList<double> m_starts;
    QList<double> m_ends;
};
