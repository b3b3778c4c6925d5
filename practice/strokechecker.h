#pragma once

#include "stroke.h"

#include <QList>
#include <QPolygonF>

#include <limits>
#include <utility>

class LearnerFrame;

// Checks a stroke drawn by the learner against the strokes of a kana, all in KanjiVG's 109-unit
// box, as a teacher looks at it: the right kind of line, from the right place, in the right
// direction, in the right order. The drawn line is taken into the model's box through the
// learner's frame, then compared with every stroke of the kana by its mean distance along the
// line (both resampled, paired by dynamic time warping). The due stroke must lie within bounds
// wide enough for a hand (place, shape, length, its course, a loop's turn, a hook left out or
// drawn its way) and match better than every other stroke and better than itself reversed: the
// bounds may be wide because the comparison keeps order and direction strict. A traced stroke in
// the frame is also held to its place across its course, which keeps another kana's straight
// stroke of the same kind apart, and every traced stroke part by part to its model's way (their
// directions paired by dynamic time warping), which keeps apart another kana's stroke with a hook
// where this one has none. The handakuten's circle is checked by its place, size and that it
// closes, turned either way. Pure geometry; the tolerances are in checkthresholds.h.
class StrokeChecker
{
public:
    enum class Verdict
    {
        Right,
        Backwards,   // the due stroke, written from its end
        OtherStroke, // a later stroke of the kana
        NoMatch
    };

    explicit StrokeChecker(const QList<Stroke> &strokes);

    qsizetype strokeCount() const { return m_models.size(); }
    // The verdict on `drawn` (in the learner's box) as stroke `due`, in the learner's frame.
    Verdict check(const QPolygonF &drawn, qsizetype due, const LearnerFrame &frame) const;
    // The same in the box's own frame, as for a first stroke.
    Verdict check(const QPolygonF &drawn, qsizetype due) const;

    // Stroke `stroke`'s centre-line, and the same without its end hook (empty when it has none).
    const QPolygonF &line(qsizetype stroke) const { return m_models[stroke].line; }
    const QPolygonF &lineWithoutHook(qsizetype stroke) const
    {
        return m_models[stroke].withoutHook;
    }
    // Whether the stroke is the handakuten's circle, which may turn either way.
    bool isCircle(qsizetype stroke) const { return m_models[stroke].circle; }

    // Helpers of the check, public for its tests, the frame and the quality table.
    static QPolygonF Flatten(const QPainterPath &path);
    static double Length(const QPolygonF &line);
    static QPolygonF Resample(const QPolygonF &line, int count);
    // The mean distance between two lines of resampled points, walked together from start to end
    // by dynamic time warping (each point of either paired with at least one of the other, in
    // order); the pairs, when asked for.
    static double MeanDistance(const QPolygonF &a, const QPolygonF &b,
                               QList<std::pair<int, int>> *pairs = nullptr);

private:
    struct Model
    {
        QPolygonF line;
        QPolygonF withoutHook;
        double length = 0;
        bool circle = false;
    };
    // How the drawn line fits one stroke: whether it lies within the bounds, and how near it
    // comes (the mean distance), to compare with the other strokes.
    struct Fit
    {
        bool within = false;
        double distance = std::numeric_limits<double>::infinity();
    };
    static Model ModelOf(const QPainterPath &path);
    static Fit FitTo(const QPolygonF &drawn, const QPolygonF &model, bool hookLeftOut,
                     const QPolygonF &full, const LearnerFrame &frame);
    static Fit FitToCircle(const QPolygonF &drawn, const QPolygonF &model,
                           const LearnerFrame &frame);
    Fit fit(QPolygonF drawn, qsizetype stroke, const LearnerFrame &frame) const;
    bool placedAsModel(QPolygonF &drawn, qsizetype stroke) const;
    // The due stroke traced, looked at once more: its place across its course in the frame.
    bool placedAcrossItsCourse(const QPolygonF &drawn, qsizetype stroke,
                               const LearnerFrame &frame) const;
    // The due stroke traced, part by part: no stretch of it turns far from its model's way.
    bool partsGoItsWay(const QPolygonF &drawn, qsizetype stroke, const LearnerFrame &frame) const;

    QList<Model> m_models;
    QRectF m_extent; // of all the strokes
};
