/*
 * Judges each drawn line against the stroke that is due and keeps the tally of tries. A right line
 * goes into the learner's frame, which the next check is given, and moves the session on; a
 * refused one raises the misses that bring the hint. The texts are worked out from this state at
 * each call. Once complete, the session takes no line until restart().
 */
#include "practicesession.h"

#include "practicetexts.h"

using Verdict = StrokeChecker::Verdict;

PracticeSession::PracticeSession(const QList<Stroke> &strokes) : m_checker(strokes) {}

bool PracticeSession::ignoresPresses() const
{
    // elapsed() means nothing on a timer that was not started, as in a session without strokes,
    // complete from the outset.
    return complete() && m_completed.isValid() && m_completed.elapsed() < kQuietMs;
}

Verdict PracticeSession::take(const QPolygonF &drawn)
{
    if (complete())
        return Verdict::NoMatch;
    const Verdict verdict = m_checker.check(drawn, m_due, m_frame);
    // Read before the state changes. Two NoMatch tries running repeat their text; a third miss
    // brings the hint's text, no repeat; a fourth repeats that, whatever its verdict.
    const QString before = m_tried ? text() : QString();
    m_last = verdict;
    m_tried = true;
    if (verdict == Verdict::Right) {
        m_frame.add(drawn, m_checker.line(m_due));
        ++m_due;
        m_misses = 0;
        m_repeated = false;
        if (complete())
            m_completed.start();
        return verdict;
    }
    ++m_misses;
    m_helped = m_helped || hinting();
    m_repeated = !before.isEmpty() && before == text();
    return verdict;
}

void PracticeSession::restart(LearnerFrame::Placement placement)
{
    m_due = 0;
    m_frame = LearnerFrame(placement);
    m_misses = 0;
    m_helped = false;
    m_tried = false;
    m_repeated = false;
    m_last = Verdict::Right;
    m_completed.invalidate();
}

QString PracticeSession::text() const
{
    if (complete())
        return QString::fromUtf16(PracticeTexts::kDone);
    if (!m_tried || m_last == Verdict::Right)
        return {};
    if (hinting())
        return QString::fromUtf16(PracticeTexts::kHint);
    switch (m_last) {
    case Verdict::Backwards:
        return QString::fromUtf16(PracticeTexts::kBackwards);
    case Verdict::OtherStroke:
        return QString::fromUtf16(PracticeTexts::kOtherStroke);
    default:
        return QString::fromUtf16(PracticeTexts::kNoMatch);
    }
}

QString PracticeSession::description() const
{
    if (complete())
        return text();
    const QString left = QString::fromUtf16(PracticeTexts::kLeft).arg(this->left());
    const QString said = text();
    return said.isEmpty() ? left : said + QChar(u'。') + left;
}
