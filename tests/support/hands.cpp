#include "hands.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineF>
#include <QMap>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Hands {

namespace {

constexpr double kBox = 109;
constexpr double kDegree = std::numbers::pi / 180;

class Dice
{
public:
    explicit Dice(quint32 seed) : m_random(seed) {}
    double uniform(double low, double high)
    {
        return low + (high - low) * m_random.generateDouble();
    }
    int between(int low, int high) { return int(m_random.bounded(low, high + 1)); }
    bool coin() { return m_random.bounded(2) == 1; }
    // A vector of length up to `radius`, evenly over the disc.
    QPointF inDisc(double radius)
    {
        const double angle = uniform(0, 2 * std::numbers::pi);
        const double r = radius * std::sqrt(m_random.generateDouble());
        return {r * std::cos(angle), r * std::sin(angle)};
    }
    quint32 seed() { return m_random.generate(); }

private:
    QRandomGenerator m_random;
};

double Distance(QPointF a, QPointF b)
{
    return QLineF(a, b).length();
}

double Length(const QPolygonF &line)
{
    double length = 0;
    for (qsizetype i = 1; i < line.size(); ++i)
        length += Distance(line[i - 1], line[i]);
    return length;
}

QPointF Unit(QPointF v)
{
    const double n = std::hypot(v.x(), v.y());
    return n > 0 ? v / n : QPointF(0, 0);
}

// The points every `step` units along the line, its ends included.
QPolygonF Resample(const QPolygonF &line, double step)
{
    const double length = Length(line);
    if (line.size() < 2 || length <= 0)
        return line;
    const int count = std::max(2, int(std::ceil(length / step)) + 1);
    QPolygonF out;
    qsizetype i = 1;
    double before = 0;
    for (int k = 0; k < count; ++k) {
        const double at = length * k / (count - 1);
        while (i < line.size() - 1 && before + Distance(line[i - 1], line[i]) < at) {
            before += Distance(line[i - 1], line[i]);
            ++i;
        }
        const double piece = Distance(line[i - 1], line[i]);
        const double t = piece > 0 ? std::clamp((at - before) / piece, 0.0, 1.0) : 0;
        out.append(line[i - 1] + (line[i] - line[i - 1]) * t);
    }
    return out;
}

// The direction the line takes over its first `span` units (from its start) or, with `atEnd`,
// over its last ones (towards its end).
QPointF Heading(const QPolygonF &line, double span, bool atEnd)
{
    QPolygonF walk = line;
    if (!atEnd)
        std::reverse(walk.begin(), walk.end());
    const QPointF end = walk.last();
    double gone = 0;
    for (qsizetype i = walk.size() - 1; i > 0; --i) {
        gone += Distance(walk[i - 1], walk[i]);
        if (gone >= span || i == 1)
            return atEnd ? Unit(end - walk[i - 1]) : Unit(walk[i - 1] - end);
    }
    return {0, 0};
}

QRectF Bounds(const Kana &kana)
{
    QRectF bounds;
    for (const QPolygonF &stroke : kana)
        bounds = bounds.isNull() ? stroke.boundingRect() : bounds.united(stroke.boundingRect());
    return bounds;
}

Kana Mapped(const Kana &kana, const QTransform &transform)
{
    Kana out;
    for (const QPolygonF &stroke : kana)
        out.append(transform.map(stroke));
    return out;
}

Kana WholeKana(const Kana &model, Dice &dice)
{
    const QRectF bounds = Bounds(model);
    const QPointF centre = bounds.center();
    const double scale = dice.uniform(kScaleMin, kScaleMax);
    const double turn = dice.uniform(-kTurnDegrees, kTurnDegrees);
    QPointF shift = dice.inDisc(kShift);
    // A kana grown near the box's edge moves less: a learner keeps it on the sheet.
    const QRectF grown = QTransform()
                             .translate(centre.x(), centre.y())
                             .rotate(turn)
                             .scale(scale, scale)
                             .translate(-centre.x(), -centre.y())
                             .mapRect(bounds);
    const auto room = [](double shift, double low, double high) {
        return std::clamp(shift, std::min(0.0, -low), std::max(0.0, kBox - high));
    };
    shift = {room(shift.x(), grown.left(), grown.right()),
             room(shift.y(), grown.top(), grown.bottom())};
    return Mapped(model, QTransform()
                             .translate(centre.x() + shift.x(), centre.y() + shift.y())
                             .rotate(turn)
                             .scale(scale, scale)
                             .translate(-centre.x(), -centre.y()));
}

Kana EachStroke(const Kana &model, Dice &dice)
{
    Kana out;
    for (const QPolygonF &stroke : model)
        out.append(stroke.translated(dice.inDisc(kStrokeShift)));
    return out;
}

// Two slow waves across the line, together at most kWobble, fading in and out over the first
// and last few units so that the ends stay where they are. The across direction is taken over
// a few units, so that a sharp corner does not throw the line off it.
QPolygonF Wobble(const QPolygonF &line, Dice &dice)
{
    const QPolygonF points = Resample(line, 1);
    const double length = Length(points);
    const double wave1 = dice.uniform(0.4, 0.7) * kWobble;
    const double wave2 = kWobble - wave1;
    const double period1 = dice.uniform(15, 40), period2 = dice.uniform(6, 12);
    const double phase1 = dice.uniform(0, 6.3), phase2 = dice.uniform(0, 6.3);
    QPolygonF out;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF way = Unit(points[std::min(points.size() - 1, i + 2)] -
                                 points[std::max(qsizetype(0), i - 2)]);
        const double s = length * i / std::max(qsizetype(1), points.size() - 1);
        const double fade = std::clamp(std::min(s, length - s) / 4, 0.0, 1.0);
        const double across = (wave1 * std::sin(2 * std::numbers::pi * s / period1 + phase1) +
                               wave2 * std::sin(2 * std::numbers::pi * s / period2 + phase2)) *
                              fade;
        out.append(points[i] + QPointF(-way.y(), way.x()) * across);
    }
    return out;
}

// The line without its first `cut` units.
QPolygonF CutStart(const QPolygonF &line, double cut)
{
    double gone = 0;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const double piece = Distance(line[i - 1], line[i]);
        if (gone + piece > cut) {
            QPolygonF out{line[i - 1] + (line[i] - line[i - 1]) * ((cut - gone) / piece)};
            out += line.mid(i);
            return out;
        }
        gone += piece;
    }
    return line.mid(line.size() - 1);
}

QPolygonF Reversed(QPolygonF line)
{
    std::reverse(line.begin(), line.end());
    return line;
}

// Each end moved along the stroke: drawn on along its own direction, or stopped short. A short
// stroke is never cut by more than a quarter of its length at either end.
QPolygonF Ends(const QPolygonF &line, Dice &dice)
{
    if (line.size() < 2)
        return line;
    QPolygonF out = line;
    for (bool atEnd : {false, true}) {
        const double miss = dice.uniform(-kEndMiss, kEndMiss);
        if (miss >= 0) {
            const QPointF way = Heading(out, 2, atEnd);
            if (atEnd)
                out.append(out.last() + way * miss);
            else
                out.prepend(out.first() - way * miss);
        } else {
            const double cut = std::min(-miss, Length(line) / 4);
            out = atEnd ? Reversed(CutStart(Reversed(out), cut)) : CutStart(out, cut);
        }
    }
    return out;
}

// A brush enters from the side: a tick of kRunOut units turned 30° to 90° off the stroke's
// first direction, either side.
QPolygonF RunOut(const QPolygonF &line, Dice &dice)
{
    if (line.size() < 2)
        return line;
    const QPointF back = -Heading(line, 2, false);
    const double angle = dice.uniform(30, 90) * kDegree * (dice.coin() ? 1 : -1);
    const QPointF tick(back.x() * std::cos(angle) - back.y() * std::sin(angle),
                       back.x() * std::sin(angle) + back.y() * std::cos(angle));
    QPolygonF out{line.first() + tick * kRunOut};
    out += line;
    return out;
}

double TurnBetween(QPointF a, QPointF b)
{
    return std::abs(std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y()));
}

// Where the two lines through (a1, a2) and (b1, b2) meet; `fallback` where they are parallel.
QPointF Meeting(QPointF a1, QPointF a2, QPointF b1, QPointF b2, QPointF fallback)
{
    QPointF at;
    return QLineF(a1, a2).intersects(QLineF(b1, b2), &at) == QLineF::NoIntersection ? fallback : at;
}

// A hook's corner as a pen that stops and turns draws it: the lines before and after the corner
// drawn on until they meet. The corner is sought as a hand sees a hook, the sharpest turn over
// two units either side, in the last kHookLength units.
QPolygonF SharpHook(const QPolygonF &line)
{
    constexpr double kStep = 0.5, kSpan = 2, kShortest = 1.5;
    const QPolygonF fine = Resample(line, kStep);
    const double length = Length(fine);
    const qsizetype span = qsizetype(kSpan / kStep);
    if (fine.size() < 2 * span + 1)
        return line;
    const double step = length / double(fine.size() - 1);
    double sharpest = 0;
    qsizetype corner = -1;
    for (qsizetype k = span; k + span < fine.size(); ++k) {
        const double at = k * step;
        if (at < length - kHookLength || at > length - kShortest || at < length / 2)
            continue;
        const double turn = TurnBetween(fine[k] - fine[k - span], fine[k + span] - fine[k]);
        if (turn > sharpest) {
            sharpest = turn;
            corner = k;
        }
    }
    if (corner < 0 || sharpest <= kHookTurnDegrees * kDegree)
        return line;
    const qsizetype before = std::max(qsizetype(1), corner - span);
    const qsizetype after = std::min(fine.size() - 2, corner + span);
    QPointF apex =
        Meeting(fine[before - 1], fine[before], fine[after + 1], fine[after], fine[corner]);
    // Nearly straight on either side of a wide turn, the lines meet far off: keep the corner.
    if (Distance(apex, fine[corner]) > kSpan)
        apex = fine[corner] + Unit(apex - fine[corner]) * kSpan;
    QPolygonF out = fine.mid(0, before + 1);
    out.append(apex);
    out += fine.mid(after);
    return out;
}

// The stretch [first, last] of the line's points drawn as `sides` chords between points evenly
// along it, the stretch's own ends kept.
QPolygonF Polygonal(const QPolygonF &line, qsizetype first, qsizetype last, int sides)
{
    const QPolygonF stretch = line.mid(first, last - first + 1);
    QPolygonF out = line.mid(0, first);
    out += Resample(stretch, Length(stretch) / sides * (1 + 1e-9));
    out += line.mid(last + 1);
    return out;
}

QPolygonF PolygonCircles(const QPolygonF &line, Dice &dice)
{
    QPolygonF out = line;
    const bool circle = IsHandakutenCircle(line);
    // From the last loop to the first, so that the indices of those before stay right.
    auto loops = LoopsOf(line);
    std::reverse(loops.begin(), loops.end());
    for (const auto &[first, last] : loops)
        out = Polygonal(out, first, last, dice.between(kPolygonSidesMin, kPolygonSidesMax));
    // The circle turned the other way round, from where it ended to where it began: the two
    // lie close together.
    if (circle && dice.coin())
        out = Reversed(out);
    return out;
}

QPolygonF ShapeOf(const QPolygonF &line, Distortion which, Dice &dice)
{
    switch (which) {
    case Distortion::Wobble:
        return Wobble(line, dice);
    case Distortion::Ends:
        return Ends(line, dice);
    case Distortion::RunOut:
        return RunOut(line, dice);
    case Distortion::SharpHooks:
        return SharpHook(line);
    case Distortion::PolygonCircles:
        return PolygonCircles(line, dice);
    default:
        return line;
    }
}

Kana EachShape(const Kana &model, Distortion which, Dice &dice)
{
    Kana out;
    for (const QPolygonF &stroke : model)
        out.append(ShapeOf(stroke, which, dice));
    return out;
}

// A typeface's kana as the fixture holds them. Each file of the fixture is one typeface: a
// header of comments, a line "typeface<TAB>name", then one line a stroke: the kana, its stroke
// number and the points, x,y separated by spaces.
struct Typeface
{
    QString name;
    QHash<char16_t, Kana> kana;
};

Typeface ReadTypeface(const QString &fileName)
{
    Typeface typeface;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(fileName));
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    for (QString row; in.readLineInto(&row);) {
        if (row.isEmpty() || row.startsWith(u'#'))
            continue;
        const QStringList fields = row.split(u'\t');
        if (fields.value(0) == u"typeface") {
            typeface.name = fields.value(1);
            continue;
        }
        if (fields.size() != 3 || fields[0].size() != 1)
            qFatal("%s: a bad line: %s", qPrintable(fileName), qPrintable(row));
        QPolygonF stroke;
        for (const QString &point : fields[2].split(u' ', Qt::SkipEmptyParts)) {
            const QStringList xy = point.split(u',');
            stroke.append(QPointF(xy.value(0).toDouble(), xy.value(1).toDouble()));
        }
        Kana &kana = typeface.kana[fields[0][0].unicode()];
        if (fields[1].toInt() != kana.size() + 1)
            qFatal("%s: a stroke out of order: %s", qPrintable(fileName), qPrintable(row));
        kana.append(stroke);
    }
    return typeface;
}

const QMap<QString, Typeface> &Fixture()
{
    static const QMap<QString, Typeface> fixture = [] {
        QMap<QString, Typeface> read;
        const QDir dir(QStringLiteral(":/hands"));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            Typeface typeface = ReadTypeface(dir.filePath(name));
            read.insert(typeface.name, typeface);
        }
        return read;
    }();
    return fixture;
}

} // namespace

QStringList Typefaces()
{
    return Fixture().keys();
}

Kana OfTypeface(const QString &typeface, char16_t kana)
{
    return Fixture().value(typeface).kana.value(kana);
}

QList<std::pair<qsizetype, qsizetype>> LoopsOf(const QPolygonF &line)
{
    QList<std::pair<qsizetype, qsizetype>> loops;
    if (IsHandakutenCircle(line)) {
        loops.append({0, line.size() - 1});
        return loops;
    }
    // Where the line crosses itself, the stretch between the two passes is a loop. A crossing
    // within a few units of line is a kink, not a loop.
    constexpr double kShortestLoop = 8;
    QList<double> at{0};
    for (qsizetype i = 1; i < line.size(); ++i)
        at.append(at.last() + Distance(line[i - 1], line[i]));
    for (qsizetype a = 1; a < line.size(); ++a) {
        for (qsizetype b = a + 2; b < line.size(); ++b) {
            if (at[b - 1] - at[a] < kShortestLoop)
                continue;
            QPointF crossing;
            if (QLineF(line[a - 1], line[a]).intersects(QLineF(line[b - 1], line[b]), &crossing) ==
                QLineF::BoundedIntersection) {
                loops.append({a, b - 1});
                a = b;
                break;
            }
        }
    }
    if (!loops.isEmpty())
        return loops;
    // A curl that turns nearly all the way round without crossing itself (の, the knot of る):
    // the shortest stretch that turns so far.
    constexpr double kCurl = 1.7 * std::numbers::pi;
    QList<double> turned{0, 0};
    for (qsizetype i = 2; i < line.size(); ++i) {
        const QPointF u = line[i - 1] - line[i - 2], v = line[i] - line[i - 1];
        turned.append(turned.last() +
                      std::atan2(u.x() * v.y() - u.y() * v.x(), QPointF::dotProduct(u, v)));
    }
    std::pair<qsizetype, qsizetype> shortest{-1, -1};
    for (qsizetype a = 0, b = 0; b < line.size(); ++b) {
        while (a < b && std::abs(turned[b] - turned[a + 1]) >= kCurl)
            ++a;
        if (std::abs(turned[b] - turned[a]) >= kCurl &&
            (shortest.first < 0 || at[b] - at[a] < at[shortest.second] - at[shortest.first]))
            shortest = {a, b};
    }
    if (shortest.first >= 0)
        loops.append(shortest);
    return loops;
}

bool IsHandakutenCircle(const QPolygonF &line)
{
    if (line.size() < 3)
        return false;
    const double length = Length(line);
    const QPointF middle = line.boundingRect().center();
    return Distance(line.first(), line.last()) < 0.15 * length && length > 10 &&
           middle.x() > kBox / 2 && middle.y() < kBox / 2;
}

Kana PlacedAnywhere(const Kana &hand, quint32 seed)
{
    QRectF extent;
    for (const QPolygonF &stroke : hand)
        extent = extent.isNull() ? stroke.boundingRect() : extent | stroke.boundingRect();
    Dice dice(seed);
    const double largest = kBox / std::max({extent.width(), extent.height(), 1.0});
    const double scale =
        std::min(dice.uniform(kAnywhereScaleMin, kAnywhereScaleMax), std::max(largest, 0.1));
    const QPointF corner(dice.uniform(0, kBox - scale * extent.width()),
                         dice.uniform(0, kBox - scale * extent.height()));
    const QTransform placed = QTransform()
                                  .translate(corner.x(), corner.y())
                                  .scale(scale, scale)
                                  .translate(-extent.left(), -extent.top());
    Kana out;
    for (const QPolygonF &stroke : hand)
        out.append(placed.map(stroke));
    return out;
}

Kana PlacedAt(const Kana &hand, double scale, QPointF corner)
{
    QRectF bounds;
    for (const QPolygonF &line : hand)
        bounds |= line.boundingRect();
    const QSizeF size = bounds.size() * scale;
    const double room = kBox - 6;
    const QPointF to(3 + corner.x() * (room - size.width()),
                     3 + corner.y() * (room - size.height()));
    Kana placed;
    for (const QPolygonF &line : hand) {
        QPolygonF moved;
        for (const QPointF &p : line)
            moved.append(to + (p - bounds.topLeft()) * scale);
        placed.append(moved);
    }
    return placed;
}

Kana Distorted(const Kana &model, Distortion which, quint32 seed)
{
    Dice dice(seed);
    switch (which) {
    case Distortion::WholeKana:
        return WholeKana(model, dice);
    case Distortion::EachStroke:
        return EachStroke(model, dice);
    case Distortion::All: {
        // The shape of each line first, then where each stroke goes, then the whole kana.
        Kana out = model;
        for (Distortion one : {Distortion::SharpHooks, Distortion::PolygonCircles, Distortion::Ends,
                               Distortion::RunOut, Distortion::Wobble, Distortion::EachStroke,
                               Distortion::WholeKana})
            out = Distorted(out, one, dice.seed());
        return out;
    }
    default:
        return EachShape(model, which, dice);
    }
}

} // namespace Hands
