#pragma once

#include "learnerframe.h"
#include "strokechecker.h"

#include <QElapsedTimer>
#include <QList>
#include <QPolygonF>
#include <QString>

// One practice of one kana: which stroke is due, the learner's frame fitted to the strokes
// accepted so far, the refusals of the tries at the due one, the hint after three, and the end.
// Strokes and drawn lines in KanjiVG's 109-unit box.
class PracticeSession
{
public:
    static constexpr int kHintAfter = 3;  // refused tries at one stroke before the model runs
    static constexpr int kQuietMs = 1000; // after the end: a double tap must not wipe it

    explicit PracticeSession(const QList<Stroke> &strokes);

    const StrokeChecker &checker() const { return m_checker; }
    const LearnerFrame &frame() const { return m_frame; }
    qsizetype strokeCount() const { return m_checker.strokeCount(); }
    qsizetype due() const { return m_due; } // the strokes right so far
    qsizetype left() const { return strokeCount() - m_due; }
    bool complete() const { return m_due >= strokeCount(); }
    int misses() const { return m_misses; }
    bool hinting() const { return m_misses >= kHintAfter; }
    // Some stroke of this practice needed the model.
    bool helped() const { return m_helped; }
    StrokeChecker::Verdict lastVerdict() const { return m_last; }
    // The last try was refused as the one before it was, so its text comes again.
    bool repeated() const { return m_repeated; }
    bool ignoresPresses() const;

    StrokeChecker::Verdict take(const QPolygonF &drawn);
    // From the first stroke again, the learner's frame placed as told.
    void restart(LearnerFrame::Placement placement = LearnerFrame::Placement::Traced);

    // What the panel says now ("" when nothing), and that followed by what is left.
    QString text() const;
    QString description() const;

private:
    StrokeChecker m_checker;
    LearnerFrame m_frame;
    qsizetype m_due = 0;
    int m_misses = 0;
    bool m_helped = false;
    bool m_tried = false;
    bool m_repeated = false;
    StrokeChecker::Verdict m_last = StrokeChecker::Verdict::Right;
    QElapsedTimer m_completed;
};
