#include "strokechecker.h"

#include "checkthresholds.h"
#include "clipscene.h"
#include "learnerframe.h"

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

QPointF Centroid(const QPolygonF &points)
{
    QPointF sum;
    for (const QPointF &p : points)
        sum += p;
    return points.isEmpty() ? sum : sum / double(points.size());
}

QPolygonF Centred(const QPolygonF &points)
{
    return points.translated(-Centroid(points));
}

// Where the line goes as a whole: from the middle of its first third to that of its last.
QPointF Course(const QPolygonF &points)
{
    const qsizetype third = std::max(qsizetype(1), points.size() / 3);
    return Centroid(points.last(third)) - Centroid(points.first(third));
}

// How far the line goes round its own centre: a pen's tick on entry or a corner of a polygon
// turns the line, not its way round.
double Winding(const QPolygonF &points)
{
    const QPointF centre = Centroid(points);
    double winding = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        winding += Angle(points[i - 1] - centre, points[i] - centre);
    return winding;
}

// How the line bends as a whole: the turn from the way between its first and middle thirds'
// centres to the way between its middle and last thirds', which a wobble or a run-out hardly moves.
double Bend(const QPolygonF &points)
{
    const qsizetype third = std::max(qsizetype(1), points.size() / 3);
    const QPointF first = Centroid(points.first(third));
    const QPointF middle = Centroid(points.mid(third, points.size() - 2 * third));
    const QPointF last = Centroid(points.last(third));
    return Angle(middle - first, last - middle);
}

double MeanRadius(const QPolygonF &points)
{
    const QPointF centre = Centroid(points);
    double sum = 0;
    for (const QPointF &p : points)
        sum += QLineF(p, centre).length();
    return points.isEmpty() ? 0 : sum / double(points.size());
}

// How far a stroke's centre may lie from its model's: a hand's own placing of a stroke, and as far
// again as the frame may yet be off there; closer where the learner's strokes so far lie closer
// to where the frame expected them.
double PlaceBound(const LearnerFrame &frame, QPointF centre)
{
    return (T::kPlace + frame.uncertainty(centre)) * frame.placing();
}

// Dynamic time warping of two lines of n and m points, in its symmetric form: a step along both
// lines weighs twice a step along one.
class Warp
{
public:
    template <typename Distance>
    Warp(int n, int m, Distance distance) : m_columns(m), m_cost(std::size_t(n * m))
    {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < m; ++j) {
                const double d = distance(i, j);
                if (i == 0 && j == 0)
                    cell(i, j) = 2 * d;
                else if (i == 0)
                    cell(i, j) = at(i, j - 1) + d;
                else if (j == 0)
                    cell(i, j) = at(i - 1, j) + d;
                else
                    cell(i, j) =
                        std::min({at(i - 1, j) + d, at(i, j - 1) + d, at(i - 1, j - 1) + 2 * d});
            }
        }
    }

    // The cost of the cheapest walk from the lines' starts to points i and j.
    double at(int i, int j) const { return m_cost[std::size_t(i * m_columns + j)]; }

    // One step back along that walk, from (i, j) but not from (0, 0).
    void back(int &i, int &j) const
    {
        if (i == 0)
            --j;
        else if (j == 0)
            --i;
        else if (at(i - 1, j - 1) <= at(i - 1, j) && at(i - 1, j - 1) <= at(i, j - 1))
            --i, --j;
        else if (at(i - 1, j) <= at(i, j - 1))
            --i;
        else
            --j;
    }

private:
    double &cell(int i, int j) { return m_cost[std::size_t(i * m_columns + j)]; }

    int m_columns;
    std::vector<double> m_cost;
};

// How far each point of the drawn line goes from the way of the model's part it is paired with
// (radians), both lines resampled every kPartStep units and paired by dynamic time warping of their
// directions, the model's last kHookLength units free to be left undrawn.
QList<double> TurnsAway(const QPolygonF &drawn, const QPolygonF &model)
{
    const auto resampled = [](const QPolygonF &line) {
        return StrokeChecker::Resample(
            line, std::max(3, int(std::round(StrokeChecker::Length(line) / T::kPartStep)) + 1));
    };
    const QPolygonF a = resampled(drawn), b = resampled(model);
    const int n = int(a.size()), m = int(b.size());
    const auto directions = [](const QPolygonF &points) {
        const qsizetype reach = std::max(1, int(std::round(T::kPartChord / 2 / T::kPartStep)));
        QList<QPointF> out;
        for (qsizetype k = 0; k < points.size(); ++k) {
            const QPointF way = points[std::min(points.size() - 1, k + reach)] -
                                points[std::max(qsizetype(0), k - reach)];
            const double length = std::hypot(way.x(), way.y());
            out.append(length > 0 ? way / length : QPointF(1, 0));
        }
        return out;
    };
    const QList<QPointF> da = directions(a), db = directions(b);
    // Walked together by one less the cosine of the directions' angle (as the angle orders them,
    // at a fraction of its cost); the angle itself only along the walk.
    const auto unlike = [&](int i, int j) { return 1 - QPointF::dotProduct(da[i], db[j]); };
    const auto apart = [&](int i, int j) {
        return std::abs(std::atan2(da[i].x() * db[j].y() - da[i].y() * db[j].x(),
                                   QPointF::dotProduct(da[i], db[j])));
    };
    const Warp warp(n, m, unlike);
    const auto at = [&](int i, int j) { return warp.at(i, j); };
    int i = n - 1, j = m - 1;
    const double step = StrokeChecker::Length(model) / (m - 1);
    for (int k = m - 2; k >= 0 && (m - 1 - k) * step <= T::kHookLength; --k)
        if (at(i, k) < at(i, j))
            j = k;
    QList<double> sum(n, 0);
    QList<int> pairs(n, 0);
    while (true) {
        sum[i] += apart(i, j);
        ++pairs[i];
        if (i == 0 && j == 0)
            break;
        warp.back(i, j);
    }
    for (int k = 0; k < n; ++k)
        sum[k] /= pairs[k];
    return sum;
}

// The mean of the worst run of `span` units of the turns away (the whole line where shorter).
double WorstStretch(const QList<double> &turns, double span)
{
    const qsizetype run = std::clamp(qsizetype(std::round(span / T::kPartStep)), qsizetype(1),
                                     std::max(qsizetype(1), turns.size()));
    double sum = 0, worst = 0;
    for (qsizetype k = 0; k < turns.size(); ++k) {
        sum += turns[k];
        if (k >= run)
            sum -= turns[k - run];
        if (k + 1 >= run)
            worst = std::max(worst, sum / double(run));
    }
    return worst;
}

bool IsClosedLoop(const QPolygonF &line, double length)
{
    return QLineF(line.first(), line.last()).length() < T::kCircleModelGap * length &&
           std::abs(Turn(StrokeChecker::Resample(line, T::kSamples))) > T::kLoopTurn;
}

} // namespace

StrokeChecker::StrokeChecker(const QList<Stroke> &strokes)
{
    for (const Stroke &stroke : strokes) {
        m_models.append(ModelOf(stroke.path));
        m_extent = m_extent.isNull() ? m_models.last().line.boundingRect()
                                     : m_extent | m_models.last().line.boundingRect();
    }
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

double StrokeChecker::MeanDistance(const QPolygonF &a, const QPolygonF &b,
                                   QList<std::pair<int, int>> *pairs)
{
    if (a.isEmpty() || b.isEmpty())
        return std::numeric_limits<double>::infinity();
    const int n = int(a.size());
    const int m = int(b.size());
    const Warp warp(n, m, [&](int i, int j) { return QLineF(a[i], b[j]).length(); });
    if (pairs) {
        pairs->clear();
        int i = n - 1, j = m - 1;
        pairs->append({i, j});
        while (i > 0 || j > 0) {
            warp.back(i, j);
            pairs->append({i, j});
        }
        std::reverse(pairs->begin(), pairs->end());
    }
    // Every walk from start to end weighs n + m: the sum over it divided by that is a mean.
    return warp.at(n - 1, m - 1) / (n + m);
}

StrokeChecker::Model StrokeChecker::ModelOf(const QPainterPath &path)
{
    Model model;
    model.line = Flatten(path);
    model.length = Length(model.line);
    model.circle = IsClosedLoop(model.line, model.length);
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
    if (!model.circle && corner >= 0 && sharpest > T::kHookTurn)
        model.withoutHook = Leading(model.line, corner * step);
    return model;
}

StrokeChecker::Fit StrokeChecker::FitTo(const QPolygonF &drawn, const QPolygonF &model,
                                        bool hookLeftOut, const QPolygonF &full,
                                        const LearnerFrame &frame)
{
    const bool first = frame.strokes() == 0;
    Fit fit;
    if (drawn.isEmpty() || model.isEmpty())
        return fit;
    const double length = Length(model);
    const double drawnLength = Length(drawn);
    if (length < T::kDotLength) {
        const double place =
            QLineF(PointAt(drawn, drawnLength / 2), PointAt(model, length / 2)).length();
        fit.distance = place;
        fit.within = place <= T::kDotPlace && drawnLength <= length + 2 * T::kDotPlace;
        return fit;
    }
    const QPolygonF a = Resample(drawn, T::kSamples);
    const QPolygonF b = Resample(model, T::kSamples);
    fit.distance = MeanDistance(a, b);
    const bool firstTraced = first && frame.placement() == LearnerFrame::Placement::Traced;
    const double overrun = firstTraced ? T::kFirstLengthSlack : T::kLengthSlack;
    // From memory, shorter than the frame expects by as much as its size may be off. A first
    // stroke from memory comes already sized to its model, within the sizes a hand makes there
    // (placedAsModel): the frame's spread before it only keeps the fit defined, and would free
    // its length and shape of any size.
    const bool later = frame.placement() == LearnerFrame::Placement::Anywhere && !first;
    const double shorter = later ? 1 + T::kAnywhereLengthFreedom * frame.sizeUncertainty() : 1;
    if (drawnLength * shorter <
            std::max(T::kLengthMin * length, T::kLengthNear * length - T::kLengthSlack) ||
        drawnLength > std::max(T::kLengthMax * length, length + overrun))
        return fit;
    if (QLineF(Centroid(a), Centroid(b)).length() > PlaceBound(frame, Centroid(b)))
        return fit;
    // The shape is compared at its model's size, within as much as the learner's size may be
    // off: before any frame, the bounds of the frame's; from memory, the frame's own spread.
    double freedom = firstTraced ? T::kFirstSize : 1;
    if (later)
        freedom = 1 + T::kAnywhereSizeFreedom * frame.sizeUncertainty();
    const double drawnRadius = MeanRadius(a);
    const double size =
        std::clamp(drawnRadius > 0 ? MeanRadius(b) / drawnRadius : 1, 1 / freedom, freedom);
    const QPolygonF shape = QTransform::fromScale(size, size).map(Centred(a));
    if (MeanDistance(shape, Centred(b)) >
        std::clamp(T::kShapeShare * length, T::kShapeMin, T::kShapeMax))
        return fit;
    if (const QPointF course = Course(b);
        std::hypot(course.x(), course.y()) >= T::kCourseShare * length &&
        std::abs(Angle(Course(a), course)) > T::kCourseAngle)
        return fit;
    if (const double turn = Turn(b); std::abs(turn) > T::kLoopTurn) {
        const double drawnTurn = Turn(a);
        if (drawnTurn * turn <= 0 || std::abs(drawnTurn) < std::abs(turn) / 2)
            return fit;
    }
    if (hookLeftOut) {
        // Leaving the hook out bends the line less the hook's way, never further the other way:
        // a line that turns back against it (ふ's third stroke where the first is due) is
        // another kind of line, whatever its last few units do.
        const double body = Bend(b);
        const double towardsHook = Bend(Resample(full, T::kSamples)) >= body ? 1 : -1;
        if ((Bend(a) - body) * towardsHook < -T::kHookLeftOutBend)
            return fit;
        // What is drawn must end going the stroke's way, not off into a hook of its own: over
        // as long as the hook left out, so that a hook drawn the wrong way is all of it.
        const double tail = std::max(T::kTailLength, Length(full) - length);
        if (std::abs(Angle(TailDirection(drawn, tail), TailDirection(model, tail))) > T::kTailAngle)
            return fit;
    } else if (!full.isEmpty()) {
        const double hook = length - Length(full);
        if (std::abs(Angle(TailDirection(drawn, hook), TailDirection(model, hook))) > T::kHookAngle)
            return fit;
    }
    fit.within = true;
    return fit;
}

StrokeChecker::Fit StrokeChecker::FitToCircle(const QPolygonF &drawn, const QPolygonF &model,
                                              const LearnerFrame &frame)
{
    Fit fit;
    if (drawn.size() < 2)
        return fit;
    const QPolygonF a = Resample(drawn, T::kSamples);
    const QPolygonF b = Resample(model, T::kSamples);
    const double radius = MeanRadius(b);
    const double drawnRadius = MeanRadius(a);
    const double place = QLineF(Centroid(a), Centroid(b)).length();
    const bool closes = QLineF(a.first(), a.last()).length() <= T::kCircleGap * 2 * radius &&
                        std::abs(Winding(a)) >= T::kCircleTurn;
    // Where a closed line started on the circle and which way it went do not count: only where
    // it lies and how large it is. A line that does not close is as near as its points come,
    // either way round: by centre and size alone, any line at the circle's place and size (a
    // first stroke from memory is taken there) would be nearer than its own stroke.
    fit.distance = closes ? place + std::abs(drawnRadius - radius)
                          : std::min(MeanDistance(a, b), MeanDistance(a, Reversed(b)));
    fit.within = place <= PlaceBound(frame, Centroid(b)) &&
                 drawnRadius >= T::kCircleSizeMin * radius &&
                 drawnRadius <= T::kCircleSizeMax * radius && closes;
    return fit;
}

bool StrokeChecker::placedAsModel(QPolygonF &drawn, qsizetype stroke) const
{
    const Model &model = m_models[stroke];
    if (drawn.size() < 2)
        return false;
    const QPolygonF a = Resample(drawn, T::kSamples);
    const QPolygonF b = Resample(model.line, T::kSamples);
    const QPointF at = Centroid(a);
    const QPointF own = Centroid(b);
    // The kana at its least size about where this stroke lies must fit in the box.
    const QRectF least = QTransform()
                             .translate(at.x(), at.y())
                             .scale(T::kAnywhereSizeMin, T::kAnywhereSizeMin)
                             .translate(-own.x(), -own.y())
                             .mapRect(m_extent);
    const double box = ClipScene::kStrokeBox;
    if (least.left() < -T::kPlace || least.top() < -T::kPlace || least.right() > box + T::kPlace ||
        least.bottom() > box + T::kPlace)
        return false;
    const double drawnRadius = MeanRadius(a);
    const double size = std::clamp(drawnRadius > 0 ? drawnRadius / MeanRadius(b) : 1,
                                   T::kAnywhereSizeMin / T::kAnywhereSizeSlack,
                                   T::kAnywhereSizeMax * T::kAnywhereSizeSlack);
    drawn = QTransform()
                .translate(own.x(), own.y())
                .scale(1 / size, 1 / size)
                .translate(-at.x(), -at.y())
                .map(drawn);
    return true;
}

StrokeChecker::Fit StrokeChecker::fit(QPolygonF drawn, qsizetype stroke,
                                      const LearnerFrame &frame) const
{
    const Model &model = m_models[stroke];
    // Written from memory, the first stroke says where the kana is and how large: it is compared
    // with each stroke as if it lay in that stroke's place at that stroke's size.
    if (frame.placement() == LearnerFrame::Placement::Anywhere && frame.strokes() == 0 &&
        !placedAsModel(drawn, stroke))
        return {};
    if (model.circle)
        return FitToCircle(drawn, model.line, frame);
    Fit best = FitTo(drawn, model.line, false, model.withoutHook, frame);
    if (!model.withoutHook.isEmpty()) {
        const Fit without = FitTo(drawn, model.withoutHook, true, model.line, frame);
        if (without.within && (!best.within || without.distance < best.distance))
            best = without;
        else if (!best.within)
            best.distance = std::min(best.distance, without.distance);
    }
    return best;
}

bool StrokeChecker::placedAcrossItsCourse(const QPolygonF &drawn, qsizetype stroke,
                                          const LearnerFrame &frame) const
{
    const Model &model = m_models[stroke];
    // From memory, the frame is too unsure for the place across; the first stroke has no frame.
    if (frame.placement() != LearnerFrame::Placement::Traced || frame.strokes() == 0 ||
        model.circle || model.length < T::kDotLength || drawn.size() < 2)
        return true;
    const QPolygonF a = Resample(drawn, T::kSamples);
    const QPolygonF b = Resample(model.line, T::kSamples);
    const QPointF course = Course(b);
    const double reach = std::hypot(course.x(), course.y());
    if (reach < T::kAcrossStraight * model.length)
        return true;
    const QPointF off = Centroid(a) - Centroid(b);
    return std::abs(off.x() * course.y() - off.y() * course.x()) / reach <=
           (T::kAcrossPlace + frame.uncertainty(Centroid(b))) * frame.placing();
}

bool StrokeChecker::partsGoItsWay(const QPolygonF &drawn, qsizetype stroke,
                                  const LearnerFrame &frame) const
{
    const Model &model = m_models[stroke];
    if (frame.placement() != LearnerFrame::Placement::Traced || model.circle ||
        model.length < T::kDotLength || drawn.size() < 2)
        return true;
    const QList<double> turns = TurnsAway(drawn, model.line);
    if (WorstStretch(turns, T::kHookPart) > T::kHookPartAngle)
        return false;
    return model.length < T::kBendPartShare * T::kBendPart ||
           WorstStretch(turns, T::kBendPart) <= T::kBendPartAngle;
}

StrokeChecker::Verdict StrokeChecker::check(const QPolygonF &drawn, qsizetype due) const
{
    return check(drawn, due, LearnerFrame());
}

StrokeChecker::Verdict StrokeChecker::check(const QPolygonF &drawn, qsizetype due,
                                            const LearnerFrame &frame) const
{
    if (due < 0 || due >= m_models.size() || drawn.isEmpty())
        return Verdict::NoMatch;
    const QPolygonF line = frame.toModel(drawn);
    QList<Fit> fits;
    for (qsizetype i = 0; i < m_models.size(); ++i)
        fits.append(fit(line, i, frame));
    // The nearest of the strokes but `stroke`, which `stroke` must beat.
    const auto rival = [&](qsizetype stroke) {
        double nearest = std::numeric_limits<double>::infinity();
        for (qsizetype i = 0; i < fits.size(); ++i)
            if (i != stroke)
                nearest = std::min(nearest, fits[i].distance);
        return nearest;
    };
    // A first stroke from memory is compared with each stroke at that stroke's own size, so its
    // distance from a shorter one is shorter in proportion: the margin over a rival is that
    // rival's share of the margin (ど's dakuten tick written first is nearer the tick than ど's
    // first stroke by less than the whole margin).
    const bool firstAnywhere =
        frame.placement() == LearnerFrame::Placement::Anywhere && frame.strokes() == 0;
    const auto margin = [&](qsizetype stroke) {
        qsizetype nearest = -1;
        for (qsizetype i = 0; i < fits.size(); ++i)
            if (i != stroke && (nearest < 0 || fits[i].distance < fits[nearest].distance))
                nearest = i;
        if (!firstAnywhere || nearest < 0)
            return T::kRivalMargin;
        return T::kRivalMargin * std::min(1.0, m_models[nearest].length / m_models[stroke].length);
    };
    const Fit &own = fits[due];
    const bool directed = !m_models[due].circle && m_models[due].length >= T::kDotLength;
    const Fit reversed = directed ? fit(Reversed(line), due, frame) : Fit{};
    if (own.within && placedAcrossItsCourse(line, due, frame) &&
        own.distance < rival(due) + margin(due) &&
        (!directed || own.distance < reversed.distance) && partsGoItsWay(line, due, frame))
        return Verdict::Right;
    if (reversed.within && reversed.distance < own.distance &&
        reversed.distance < rival(due) + margin(due))
        return Verdict::Backwards;
    for (qsizetype later = due + 1; later < m_models.size(); ++later)
        if (fits[later].within && fits[later].distance <= rival(later))
            return Verdict::OtherStroke;
    return Verdict::NoMatch;
}
