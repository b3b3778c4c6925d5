#pragma once

#include "stroke.h"

#include <QList>
#include <QPolygonF>

// Checks a stroke drawn by the learner against the strokes of a kana, all in KanjiVG's 109-unit
// box: start, end, length and shape (the discrete Fréchet distance after resampling both), a
// hook at the end that may be left out, and the turn of a loop. Pure geometry; the tolerances
// are in checkthresholds.h.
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
    Verdict check(const QPolygonF &drawn, qsizetype due) const;
    // Whether the drawn line is stroke `stroke`, as check() takes it.
    bool matches(const QPolygonF &drawn, qsizetype stroke) const;

    // Stroke `stroke`'s centre-line, and the same without its end hook (empty when it has none).
    const QPolygonF &line(qsizetype stroke) const { return m_models[stroke].line; }
    const QPolygonF &lineWithoutHook(qsizetype stroke) const
    {
        return m_models[stroke].withoutHook;
    }

    // Helpers of the check, public for its tests and the quality table.
    static QPolygonF Flatten(const QPainterPath &path);
    static double Length(const QPolygonF &line);
    static QPolygonF Resample(const QPolygonF &line, int count);
    static double FrechetDistance(const QPolygonF &a, const QPolygonF &b);

private:
    struct Model
    {
        QPolygonF line;
        QPolygonF withoutHook;
        double length = 0;
    };
    static Model ModelOf(const QPainterPath &path);
    static bool Matches(const QPolygonF &drawn, const QPolygonF &model, bool hookLeftOut,
                        const QPolygonF &full);

    QList<Model> m_models;
};
