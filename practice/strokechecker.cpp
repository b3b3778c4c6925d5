#include "strokechecker.h"

#include "checkthresholds.h"

#include <QLineF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace T = CheckThresholds;

namespace {

double Angle(QPointF a, QPointF b)
{
    const double cross = a.x() * b.y() - a.y() * b.x();
    const double dot = a.x() * b.x() + a.y() * b.y();
    return std::atan2(cross, dot);
}

// The point `distance` along the line from its start (clamped to its ends).
QPointF PointAt(const QPolygonF &line, double distance)
{
    if (line.isEmpty())
        return {};
    for (qsizetype i = 1; i < line.size(); ++i) {
        const double piece = QLineF(line[i - 1], line[i]).length();
        if (distance <= piece && piece > 0)
            return line[i - 1] + (line[i] - line[i - 1]) * (distance / piece);
        distance -= piece;
    }
    return line.last();
}

QPolygonF Leading(const QPolygonF &line, double distance)
{
    QPolygonF out;
    if (line.isEmpty())
        return out;
    out.append(line.first());
    for (qsizetype i = 1; i < line.size(); ++i) {
        const double piece = QLineF(line[i - 1], line[i]).length();
        if (distance < piece) {
            out.append(PointAt(QPolygonF{line[i - 1], line[i]}, distance));
            return out;
        }
        distance -= piece;
        out.append(line[i]);
    }
    return out;
}

double Turn(const QPolygonF &line)
{
    double turn = 0;
    for (qsizetype i = 2; i < line.size(); ++i)
        turn += Angle(line[i - 1] - line[i - 2], line[i] - line[i - 1]);
    return turn;
}

// Direction of the line's last `distance` units.
QPointF TailDirection(const QPolygonF &line, double distance)
{
    const double length = StrokeChecker::Length(line);
    return line.last() - PointAt(line, std::max(0.0, length - distance));
}

QPolygonF Reversed(const QPolygonF &line)
{
    QPolygonF out(line);
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

StrokeChecker::StrokeChecker(const QList<Stroke> &strokes)
{
    for (const Stroke &stroke : strokes)
        m_models.append(ModelOf(stroke.path));
}

QPolygonF StrokeChecker::Flatten(const QPainterPath &path)
{
    // Flattened ten times larger: Qt's flattening tolerance is in absolute units, too coarse
    // for a hook of two units.
    const QTransform up = QTransform::fromScale(10, 10);
    const QTransform down = QTransform::fromScale(0.1, 0.1);
    QPolygonF line;
    for (const QPolygonF &part : (up.map(path)).toSubpathPolygons())
        line += down.map(part);
    return line;
}

double StrokeChecker::Length(const QPolygonF &line)
{
    double length = 0;
    for (qsizetype i = 1; i < line.size(); ++i)
        length += QLineF(line[i - 1], line[i]).length();
    return length;
}

QPolygonF StrokeChecker::Resample(const QPolygonF &line, int count)
{
    QPolygonF out;
    if (line.isEmpty())
        return out;
    const double length = Length(line);
    out.reserve(count);
    qsizetype i = 1;
    double before = 0; // length up to line[i - 1]
    for (int k = 0; k < count; ++k) {
        const double at = count > 1 ? length * k / (count - 1) : 0;
        while (i < line.size() - 1 && before + QLineF(line[i - 1], line[i]).length() < at) {
            before += QLineF(line[i - 1], line[i]).length();
            ++i;
        }
        if (line.size() == 1) {
            out.append(line.first());
            continue;
        }
        const double piece = QLineF(line[i - 1], line[i]).length();
        const double t = piece > 0 ? std::clamp((at - before) / piece, 0.0, 1.0) : 0;
        out.append(line[i - 1] + (line[i] - line[i - 1]) * t);
    }
    return out;
}

double StrokeChecker::FrechetDistance(const QPolygonF &a, const QPolygonF &b)
{
    if (a.isEmpty() || b.isEmpty())
        return INFINITY;
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<double> row(static_cast<std::size_t>(m));
    std::vector<double> previous(static_cast<std::size_t>(m));
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = 0; j < m; ++j) {
            const double d = QLineF(a[i], b[j]).length();
            double reach;
            if (i == 0 && j == 0)
                reach = d;
            else if (i == 0)
                reach = row[std::size_t(j - 1)];
            else if (j == 0)
                reach = previous[0];
            else
                reach = std::min({previous[std::size_t(j)], previous[std::size_t(j - 1)],
                                  row[std::size_t(j - 1)]});
            row[std::size_t(j)] = std::max(reach, d);
        }
        std::swap(row, previous);
    }
    return previous[std::size_t(m - 1)];
}

StrokeChecker::Model StrokeChecker::ModelOf(const QPainterPath &path)
{
    Model model;
    model.line = Flatten(path);
    model.length = Length(model.line);
    const int count = std::max(3, int(std::ceil(model.length / T::kHookStep)) + 1);
    const QPolygonF fine = Resample(model.line, count);
    const double step = model.length / (count - 1);
    const int span = std::max(1, int(std::round(T::kHookSpan / step)));
    double sharpest = 0;
    int corner = -1;
    for (int k = span; k + 1 < count; ++k) {
        const double at = k * step;
        if (at < model.length - T::kHookLength || at > model.length - T::kHookMin ||
            at < model.length / 2)
            continue;
        const QPointF before = fine[k] - fine[k - span];
        const QPointF after = fine[std::min(count - 1, k + span)] - fine[k];
        const double turn = std::abs(Angle(before, after));
        if (turn > sharpest) {
            sharpest = turn;
            corner = k;
        }
    }
    if (corner >= 0 && sharpest > T::kHookTurn)
        model.withoutHook = Leading(model.line, corner * step);
    return model;
}

bool StrokeChecker::Matches(const QPolygonF &drawn, const QPolygonF &model, bool hookLeftOut,
                            const QPolygonF &full)
{
    if (drawn.isEmpty() || model.isEmpty())
        return false;
    const double length = Length(model);
    const double drawnLength = Length(drawn);
    if (length < T::kDotLength) {
        const QPointF middle = PointAt(drawn, drawnLength / 2);
        return QLineF(middle, PointAt(model, length / 2)).length() <= T::kDotPlace &&
               drawnLength <= length + 2 * T::kDotPlace;
    }
    if (drawnLength < T::kLengthMin * length || drawnLength > T::kLengthMax * length)
        return false;
    const double place = std::clamp(T::kPlaceShare * length, T::kPlaceMin, T::kPlaceMax);
    if (QLineF(drawn.first(), model.first()).length() > place ||
        QLineF(drawn.last(), model.last()).length() > place)
        return false;
    const QPolygonF a = Resample(drawn, T::kSamples);
    const QPolygonF b = Resample(model, T::kSamples);
    const double shape = std::clamp(T::kShapeShare * length, T::kShapeMin, T::kShapeMax);
    if (FrechetDistance(a, b) > shape)
        return false;
    if (const double turn = Turn(b); std::abs(turn) > T::kLoopTurn) {
        const double drawnTurn = Turn(a);
        if (drawnTurn * turn <= 0 || std::abs(drawnTurn) < std::abs(turn) / 2)
            return false;
    }
    if (hookLeftOut) {
        // What is drawn must end going the stroke's way, not off into a hook of its own.
        if (std::abs(Angle(TailDirection(drawn, T::kTailLength),
                           TailDirection(model, T::kTailLength))) > T::kTailAngle)
            return false;
    } else if (!full.isEmpty()) {
        const double hook = length - Length(full);
        if (std::abs(Angle(TailDirection(drawn, hook), TailDirection(model, hook))) > T::kHookAngle)
            return false;
    }
    return true;
}

bool StrokeChecker::matches(const QPolygonF &drawn, qsizetype stroke) const
{
    const Model &model = m_models[stroke];
    if (Matches(drawn, model.line, false, model.withoutHook))
        return true;
    return !model.withoutHook.isEmpty() && Matches(drawn, model.withoutHook, true, model.line);
}

StrokeChecker::Verdict StrokeChecker::check(const QPolygonF &drawn, qsizetype due) const
{
    if (due < 0 || due >= m_models.size())
        return Verdict::NoMatch;
    if (matches(drawn, due))
        return Verdict::Right;
    if (m_models[due].length >= T::kDotLength && matches(Reversed(drawn), due))
        return Verdict::Backwards;
    for (qsizetype later = due + 1; later < m_models.size(); ++later)
        if (matches(drawn, later))
            return Verdict::OtherStroke;
    return Verdict::NoMatch;
}
