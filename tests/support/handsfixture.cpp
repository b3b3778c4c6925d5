// Makes the typefaces' hands of tests/data/hands: each kana's glyph rendered at a high
// resolution, thinned to its centre-lines (Zhang and Suen), cleared of the spurs thinning leaves
// at corners, and cut into the kana's strokes by KanjiVG's: each KanjiVG stroke, laid over the
// glyph, picks the path through the skeleton that follows it most closely from start to end.
// The points are the skeleton's own; KanjiVG only says which of them make which stroke.
//
// hands-fixture --kanjivg DIR --kana TABLE.tsv... --out DIR [--pictures DIR] TYPEFACE...

#include "exception.h"
#include "strokechecker.h"
#include "strokefile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QRawFont>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>
#include <queue>

namespace {

constexpr double kBox = 109;
// Pixels per unit of the box: the thinnest strokes (Klee One's, about 4 units) are still some
// thirty pixels wide, so the skeleton's steps are far below the fixture's 0.3-unit precision.
constexpr int kScale = 8;
// The glyph is drawn with this much room around the em square, for the overhang of a stroke.
constexpr double kMargin = 6;
constexpr int kSize = int((kBox + 2 * kMargin) * kScale);
constexpr double kSimplify = 0.3;

using Kana = QList<QPolygonF>;

struct KanaToCut
{
    char16_t kana;
    Kana model; // KanjiVG's centre-lines, in the box
};

double Distance(QPointF a, QPointF b)
{
    return QLineF(a, b).length();
}

QPointF ToUnits(QPoint pixel)
{
    return QPointF((pixel.x() + 0.5) / kScale - kMargin, (pixel.y() + 0.5) / kScale - kMargin);
}

// ---- The glyph and its skeleton, in pixels -------------------------------------------------

struct Grid
{
    std::vector<uint8_t> on = std::vector<uint8_t>(size_t(kSize) * kSize);
    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < kSize && y < kSize && on[size_t(y) * kSize + x];
    }
    void set(int x, int y, bool value) { on[size_t(y) * kSize + x] = value; }
};

constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

int Neighbours(const Grid &grid, int x, int y)
{
    int count = 0;
    for (int k = 0; k < 8; ++k)
        count += grid.at(x + kDx[k], y + kDy[k]);
    return count;
}

// The em square drawn onto the box: where the typeface's ideographic em box lies, by its OS/2
// typographic ascender and descender when they span one em (as CJK typefaces set them), else
// 0.88 em above the baseline and 0.12 below, the em box of most CJK typefaces. A glyph narrower
// or wider than one em is centred on it.
struct EmBox
{
    double top; // above the baseline, in em
    QString how;
    // The em square drawn this much smaller than the box, about the box's middle: see KanaScale.
    double scale = 1;
};

EmBox EmBoxOf(const QRawFont &font)
{
    const QByteArray head = font.fontTable("head");
    const QByteArray os2 = font.fontTable("OS/2");
    if (head.size() >= 20 && os2.size() >= 72) {
        const int units = qFromBigEndian<quint16>(head.constData() + 18);
        const int ascender = qFromBigEndian<qint16>(os2.constData() + 68);
        const int descender = qFromBigEndian<qint16>(os2.constData() + 70);
        if (ascender - descender == units)
            return {double(ascender) / units,
                    QStringLiteral("its OS/2 typographic ascender and descender (%1 and %2 of "
                                   "%3 units) as the em box's top and bottom")
                        .arg(ascender)
                        .arg(descender)
                        .arg(units)};
    }
    return {0.88, QStringLiteral("0.88 em above the baseline as the em box's top")};
}

Grid Render(const QRawFont &font, quint32 glyph, const EmBox &box)
{
    QImage image(kSize, kSize, QImage::Format_Grayscale8);
    image.fill(0);
    const QPainterPath path = font.pathForGlyph(glyph);
    const double em = font.pixelSize();
    const double advance = font.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = (kMargin + kBox / 2) * kScale;
    painter.translate(middle, middle);
    painter.scale(1 / box.scale, 1 / box.scale);
    painter.translate(-middle, -middle);
    painter.translate(kMargin * kScale + (em - advance) / 2, kMargin * kScale + box.top * em);
    painter.fillPath(path, Qt::white);
    painter.end();
    Grid grid;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            grid.set(x, y, image.constScanLine(y)[x] >= 128);
    return grid;
}

// Zhang and Suen's thinning, "A fast parallel algorithm for thinning digital patterns" (1984).
Grid Thinned(Grid grid)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::pair<int, int>> gone;
            for (int y = 1; y + 1 < kSize; ++y) {
                for (int x = 1; x + 1 < kSize; ++x) {
                    if (!grid.at(x, y))
                        continue;
                    bool p[8];
                    for (int k = 0; k < 8; ++k)
                        p[k] = grid.at(x + kDx[k], y + kDy[k]);
                    int count = 0, rises = 0;
                    for (int k = 0; k < 8; ++k) {
                        count += p[k];
                        rises += !p[k] && p[(k + 1) % 8];
                    }
                    // p[0] north, p[2] east, p[4] south, p[6] west.
                    const bool first = pass == 0
                                           ? !(p[0] && p[2] && p[4]) && !(p[2] && p[4] && p[6])
                                           : !(p[0] && p[2] && p[6]) && !(p[0] && p[4] && p[6]);
                    if (count >= 2 && count <= 6 && rises == 1 && first)
                        gone.emplace_back(x, y);
                }
            }
            for (auto [x, y] : gone)
                grid.set(x, y, false);
            changed = changed || !gone.empty();
        }
    }
    // The staircase pixels thinning keeps: a pixel whose neighbours stay connected without it.
    for (int y = 1; y + 1 < kSize; ++y) {
        for (int x = 1; x + 1 < kSize; ++x) {
            if (!grid.at(x, y))
                continue;
            const bool n = grid.at(x, y - 1), e = grid.at(x + 1, y), s = grid.at(x, y + 1),
                       w = grid.at(x - 1, y);
            if ((n && e && !grid.at(x - 1, y + 1) && !s && !w) ||
                (e && s && !grid.at(x - 1, y - 1) && !n && !w) ||
                (s && w && !grid.at(x + 1, y - 1) && !n && !e) ||
                (w && n && !grid.at(x + 1, y + 1) && !s && !e))
                grid.set(x, y, false);
        }
    }
    return grid;
}

// Each pixel's distance to the outside of the glyph, in pixels (the 3-4 chamfer).
std::vector<float> DistanceInside(const Grid &glyph)
{
    std::vector<float> d(size_t(kSize) * kSize);
    const float far = 1e9f;
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = glyph.on[i] ? far : 0;
    auto at = [&](int x, int y) -> float {
        return x < 0 || y < 0 || x >= kSize || y >= kSize ? 0 : d[size_t(y) * kSize + x];
    };
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float &v = d[size_t(y) * kSize + x];
            v = std::min({v, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4,
                          at(x + 1, y - 1) + 4});
        }
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = kSize - 1; x >= 0; --x) {
            float &v = d[size_t(y) * kSize + x];
            v = std::min({v, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4,
                          at(x - 1, y + 1) + 4});
        }
    for (float &v : d)
        v /= 3;
    return d;
}

// Thinning leaves a spur where a thick stroke turns or ends in a serif: a branch from a free end
// to a fork that is not much longer than the stroke is wide there. A real stroke reaching beyond
// another (the top of カ's second) is kept.
void Pruned(Grid &skeleton, const std::vector<float> &inside)
{
    constexpr double kSpurWidths = 1.2;
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        for (int y = 1; y + 1 < kSize; ++y) {
            for (int x = 1; x + 1 < kSize; ++x) {
                if (!skeleton.at(x, y) || Neighbours(skeleton, x, y) != 1)
                    continue;
                std::vector<QPoint> branch{QPoint(x, y)};
                QPoint here(x, y), before(-1, -1);
                std::optional<QPoint> fork;
                while (branch.size() < size_t(kSize)) {
                    std::vector<QPoint> next;
                    for (int k = 0; k < 8; ++k) {
                        const QPoint q(here.x() + kDx[k], here.y() + kDy[k]);
                        if (skeleton.at(q.x(), q.y()) && q != before &&
                            std::find(branch.begin(), branch.end(), q) == branch.end())
                            next.push_back(q);
                    }
                    if (next.size() != 1 || Neighbours(skeleton, next[0].x(), next[0].y()) > 2) {
                        if (!next.empty())
                            fork = next[0];
                        break;
                    }
                    before = here;
                    here = next[0];
                    branch.push_back(here);
                }
                if (!fork)
                    continue; // a component of its own: a stroke, however short
                const double width = inside[size_t(fork->y()) * kSize + fork->x()];
                if (double(branch.size()) < kSpurWidths * width + 2) {
                    for (QPoint p : branch)
                        skeleton.set(p.x(), p.y(), false);
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }
}

// ---- The skeleton as points, and KanjiVG laid over it --------------------------------------

struct Skeleton
{
    std::vector<QPoint> pixels;
    std::vector<QPointF> units;
    std::vector<std::vector<int>> next; // 8-connected neighbours, by index
    std::vector<int> degree;
    double halfWidth = 0; // the glyph's strokes', the median over the skeleton, in units
};

Skeleton SkeletonOf(const Grid &grid, const std::vector<float> &inside)
{
    Skeleton s;
    std::vector<int> index(size_t(kSize) * kSize, -1);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (grid.at(x, y)) {
                index[size_t(y) * kSize + x] = int(s.pixels.size());
                s.pixels.emplace_back(x, y);
                s.units.push_back(ToUnits(QPoint(x, y)));
            }
    s.next.resize(s.pixels.size());
    for (size_t i = 0; i < s.pixels.size(); ++i)
        for (int k = 0; k < 8; ++k) {
            const int x = s.pixels[i].x() + kDx[k], y = s.pixels[i].y() + kDy[k];
            if (grid.at(x, y))
                s.next[i].push_back(index[size_t(y) * kSize + x]);
        }
    for (const auto &n : s.next)
        s.degree.push_back(int(n.size()));
    std::vector<float> widths;
    for (QPoint p : s.pixels)
        widths.push_back(inside[size_t(p.y()) * kSize + p.x()] / kScale);
    if (!widths.empty()) {
        std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
        s.halfWidth = widths[widths.size() / 2];
    }
    return s;
}

// The points every `step` units along the line (or a little less), its ends included.
QPolygonF Resampled(const QPolygonF &line, double step)
{
    const double length = StrokeChecker::Length(line);
    if (line.size() < 2 || length <= 0)
        return line;
    return StrokeChecker::Resample(line, std::max(2, int(std::ceil(length / step)) + 1));
}

int Nearest(const std::vector<QPointF> &points, QPointF p)
{
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF d = points[i] - p;
        const double dd = d.x() * d.x() + d.y() * d.y();
        if (dd < bestDistance) {
            bestDistance = dd;
            best = int(i);
        }
    }
    return best;
}

// KanjiVG's kana laid over the glyph: scaled and moved on each axis (the typefaces draw their
// kana smaller than KanjiVG, and some narrower), first by the bounds of the two, then by
// iterated closest points both ways.
struct Overlay
{
    double sx = 1, sy = 1, tx = 0, ty = 0;
    QPointF map(QPointF p) const { return {sx * p.x() + tx, sy * p.y() + ty}; }
    QPolygonF map(const QPolygonF &line) const
    {
        QPolygonF out;
        for (QPointF p : line)
            out.append(map(p));
        return out;
    }
};

Overlay Laid(const Kana &model, const Skeleton &skeleton)
{
    std::vector<QPointF> samples;
    QRectF modelBounds;
    for (const QPolygonF &stroke : model) {
        for (QPointF p : Resampled(stroke, 1))
            samples.push_back(p);
        modelBounds = modelBounds.isNull() ? stroke.boundingRect()
                                           : modelBounds.united(stroke.boundingRect());
    }
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (QPointF p : skeleton.units) {
        left = std::min(left, p.x()), right = std::max(right, p.x());
        top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
    }
    Overlay o;
    o.sx = (right - left) / std::max(1.0, modelBounds.width());
    o.sy = (bottom - top) / std::max(1.0, modelBounds.height());
    o.tx = left - o.sx * modelBounds.left();
    o.ty = top - o.sy * modelBounds.top();
    std::vector<QPointF> skeletonSample;
    for (size_t i = 0; i < skeleton.units.size(); i += 4)
        skeletonSample.push_back(skeleton.units[i]);
    for (int round = 0; round < 20; ++round) {
        // Pairs (model point, glyph point); the furthest fifth left out, as the serifs and
        // run-outs that KanjiVG does not have.
        std::vector<std::tuple<QPointF, QPointF, double>> pairs;
        std::vector<QPointF> mapped;
        for (QPointF p : samples)
            mapped.push_back(o.map(p));
        for (size_t i = 0; i < samples.size(); ++i) {
            const QPointF q = skeleton.units[size_t(Nearest(skeleton.units, mapped[i]))];
            pairs.emplace_back(samples[i], q, Distance(mapped[i], q));
        }
        for (QPointF q : skeletonSample) {
            const int i = Nearest(mapped, q);
            pairs.emplace_back(samples[size_t(i)], q, Distance(mapped[size_t(i)], q));
        }
        std::vector<double> distances;
        for (const auto &pair : pairs)
            distances.push_back(std::get<2>(pair));
        std::nth_element(distances.begin(), distances.begin() + distances.size() * 4 / 5,
                         distances.end());
        const double cut = distances[distances.size() * 4 / 5];
        auto fit = [&](auto coordinate, double &scale, double &shift) {
            double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
            for (const auto &[from, to, d] : pairs) {
                if (d > cut)
                    continue;
                const double a = coordinate(from), b = coordinate(to);
                n += 1, sa += a, sb += b, saa += a * a, sab += a * b;
            }
            const double det = n * saa - sa * sa;
            if (n < 3 || std::abs(det) < 1e-9)
                return;
            scale = (n * sab - sa * sb) / det;
            shift = (sb - scale * sa) / n;
        };
        fit([](QPointF p) { return p.x(); }, o.sx, o.tx);
        fit([](QPointF p) { return p.y(); }, o.sy, o.ty);
    }
    return o;
}

// ---- Cutting the skeleton into strokes -------------------------------------------------------

double DistanceToLine(QPointF p, const QPolygonF &line)
{
    double nearest = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (i == 0) {
            nearest = Distance(p, line[0]);
            continue;
        }
        const QPointF a = line[i - 1], d = line[i] - a;
        const double span = d.x() * d.x() + d.y() * d.y();
        const double t = span > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / span, 0.0, 1.0) : 0;
        nearest = std::min(nearest, Distance(p, a + d * t));
    }
    return nearest;
}

// The skeleton's path that follows the laid-over stroke best: a walk through the skeleton's
// pixels, paired in order with the stroke's points (a monotone alignment, found by Dijkstra over
// the pairs), that pays for how far each pixel lies from the point it is paired with. Being in
// order, it goes round a loop the stroke goes round rather than across where it crosses itself.
std::vector<int> Follow(const Skeleton &skeleton, const QPolygonF &guide)
{
    constexpr double kEndWeight = 3; // a start or an end off the stroke's costs as much as this
    constexpr double kLength = 0.3;  // per unit walked, so that the walk takes no detours
    const int n = int(guide.size());
    const int count = int(skeleton.pixels.size());
    std::vector<float> far(size_t(count) * n);
    for (int v = 0; v < count; ++v)
        for (int j = 0; j < n; ++j)
            far[size_t(v) * n + j] = float(Distance(skeleton.units[size_t(v)], guide[j]));
    const double step = StrokeChecker::Length(guide) / std::max(1, n - 1);
    std::vector<double> cost(size_t(count) * n, std::numeric_limits<double>::max());
    std::vector<int> from(size_t(count) * n, -1);
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (int v = 0; v < count; ++v) {
        const size_t state = size_t(v) * n;
        cost[state] = kEndWeight * far[state];
        queue.emplace(cost[state], int(state));
    }
    int best = -1;
    double bestCost = std::numeric_limits<double>::max();
    while (!queue.empty()) {
        const auto [c, state] = queue.top();
        queue.pop();
        if (c > cost[size_t(state)])
            continue;
        if (c >= bestCost)
            break;
        const int v = state / n, j = state % n;
        if (j == n - 1) {
            const double total = c + kEndWeight * far[size_t(state)];
            if (total < bestCost) {
                bestCost = total;
                best = state;
            }
        }
        auto relax = [&](int w, int k, double walked, double along) {
            const size_t to = size_t(w) * n + k;
            const double d = far[to];
            const double next = c + (walked + along) * d + kLength * walked;
            if (next < cost[to]) {
                cost[to] = next;
                from[to] = state;
                queue.emplace(next, int(to));
            }
        };
        if (j + 1 < n)
            relax(v, j + 1, 0, step);
        for (int w : skeleton.next[size_t(v)]) {
            const QPoint d = skeleton.pixels[size_t(w)] - skeleton.pixels[size_t(v)];
            const double walked = (d.x() && d.y() ? std::sqrt(2.0) : 1.0) / kScale;
            relax(w, j, walked, 0);
            if (j + 1 < n)
                relax(w, j + 1, walked, step);
        }
    }
    std::vector<int> path;
    for (int state = best; state >= 0; state = from[size_t(state)]) {
        const int v = state / n;
        if (path.empty() || path.back() != v)
            path.push_back(v);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

double TurnOf(QPointF a, QPointF b)
{
    return std::abs(std::atan2(a.x() * b.y() - a.y() * b.x(), a.x() * b.x() + a.y() * b.y()));
}

// A stroke that ends short of a free end of the skeleton goes on to it, when the rest runs on
// the way the stroke was going, or is a brush's short tick: the typeface's stroke is longer
// than KanjiVG's there, and its run-outs and tips are its hand. It goes on only through what
// no other stroke took, and of several such ends to the straightest.
void RunOn(const Skeleton &skeleton, std::vector<int> &path, const QPolygonF &guide, bool atEnd,
           const std::vector<bool> &taken)
{
    constexpr double kFurthest = 30, kTurn = 50 * std::numbers::pi / 180;
    constexpr double kTick = 6, kTickTurn = 110 * std::numbers::pi / 180;
    if (path.size() < 3)
        return;
    if (!atEnd)
        std::reverse(path.begin(), path.end());
    // The way KanjiVG's stroke goes over its last few units (a hook drawn longer in the
    // typeface goes on the hook's way), or the way the typeface's does.
    const QPointF end = skeleton.units[size_t(path.back())];
    const qsizetype last = atEnd ? guide.size() - 1 : 0;
    const qsizetype inward =
        atEnd ? std::max<qsizetype>(0, last - 3) : std::min<qsizetype>(guide.size() - 1, 3);
    const QPointF way = guide[last] - guide[inward];
    const QPointF ownWay =
        end - skeleton.units[size_t(path[path.size() - std::min(path.size(), size_t(3 * kScale))])];
    // Outward from the end, breadth first, over the pixels free to take.
    std::vector<bool> own(skeleton.pixels.size(), false);
    for (int v : path)
        own[size_t(v)] = true;
    std::vector<int> from(skeleton.pixels.size(), -2);
    std::vector<double> gone(skeleton.pixels.size(), 0);
    std::vector<int> queue{path.back()};
    from[size_t(path.back())] = -1;
    std::vector<int> best;
    double bestTurn = kTickTurn;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int v = queue[head];
        if (v != path.back() && skeleton.degree[size_t(v)] == 1) {
            std::vector<int> walk;
            for (int w = v; w != path.back(); w = from[size_t(w)])
                walk.push_back(w);
            std::reverse(walk.begin(), walk.end());
            // Setting out the stroke's way, and not turning back towards the tip.
            const QPointF setOut =
                skeleton.units[size_t(walk[std::min(walk.size() - 1, size_t(3 * kScale))])] - end;
            const double turn = TurnOf(way, skeleton.units[size_t(v)] - end);
            const bool onward = TurnOf(way, setOut) < kTurn || TurnOf(ownWay, setOut) < kTurn;
            if ((onward || gone[size_t(v)] <= kTick) && turn < bestTurn) {
                bestTurn = turn;
                best = walk;
            }
        }
        for (int w : skeleton.next[size_t(v)]) {
            if (from[size_t(w)] != -2 || own[size_t(w)] || taken[size_t(w)])
                continue;
            const QPoint d = skeleton.pixels[size_t(w)] - skeleton.pixels[size_t(v)];
            gone[size_t(w)] = gone[size_t(v)] + (d.x() && d.y() ? std::sqrt(2.0) : 1.0) / kScale;
            if (gone[size_t(w)] > kFurthest)
                continue;
            from[size_t(w)] = v;
            queue.push_back(w);
        }
    }
    path.insert(path.end(), best.begin(), best.end());
    if (!atEnd)
        std::reverse(path.begin(), path.end());
}

QPolygonF Simplified(const QPolygonF &line, double tolerance)
{
    if (line.size() < 3)
        return line;
    std::vector<bool> keep(size_t(line.size()), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<qsizetype, qsizetype>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        double furthest = 0;
        qsizetype at = -1;
        for (qsizetype i = a + 1; i < b; ++i) {
            const double d = DistanceToLine(line[i], QPolygonF{line[a], line[b]});
            if (d > furthest)
                furthest = d, at = i;
        }
        if (at >= 0 && furthest > tolerance) {
            keep[size_t(at)] = true;
            spans.push_back({a, at});
            spans.push_back({at, b});
        }
    }
    QPolygonF out;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (keep[size_t(i)])
            out.append(line[i]);
    return out;
}

// The mean distance from the points of `a` to the line `b`.
double MeanDistance(const QPolygonF &a, const QPolygonF &b)
{
    double sum = 0;
    for (QPointF p : a)
        sum += DistanceToLine(p, b);
    return a.isEmpty() ? 0 : sum / double(a.size());
}

// How far the line turns in all, signed.
double Turning(const QPolygonF &line)
{
    double turning = 0;
    for (qsizetype i = 2; i < line.size(); ++i) {
        const QPointF a = line[i - 1] - line[i - 2], b = line[i] - line[i - 1];
        turning += std::atan2(a.x() * b.y() - a.y() * b.x(), QPointF::dotProduct(a, b));
    }
    return turning;
}

// The discrete Fréchet distance (Eiter and Mannila, 1994).
double Frechet(const QPolygonF &a, const QPolygonF &b)
{
    if (a.isEmpty() || b.isEmpty())
        return std::numeric_limits<double>::max();
    std::vector<double> row(size_t(b.size())), previous(size_t(b.size()));
    for (qsizetype i = 0; i < a.size(); ++i) {
        for (qsizetype j = 0; j < b.size(); ++j) {
            const double d = Distance(a[i], b[j]);
            double before;
            if (i == 0 && j == 0)
                before = 0;
            else if (i == 0)
                before = row[size_t(j - 1)];
            else if (j == 0)
                before = previous[0];
            else
                before =
                    std::min({previous[size_t(j)], previous[size_t(j - 1)], row[size_t(j - 1)]});
            row[size_t(j)] = std::max(before, d);
        }
        std::swap(row, previous);
    }
    return previous.back();
}

// How far along `a` runs within `near` units of `b`.
double Shared(const QPolygonF &a, const QPolygonF &b, double near)
{
    const QPolygonF fine = Resampled(a, 0.25);
    int count = 0;
    for (QPointF p : fine)
        count += DistanceToLine(p, b) < near;
    return count * 0.25;
}

struct Cut
{
    Kana strokes;  // in the box
    QString fault; // empty when the kana was cut cleanly
};

// What tells a clean cut: each stroke follows the laid-over KanjiVG stroke closely on the
// whole (a typeface's hook or tail may run elsewhere), is not twice as long or half as short, no
// stroke runs along another for most of its length (a crossing at a shallow angle is one line in
// the skeleton for a while), and no stretch of the skeleton is left in no stroke.
QString FaultOf(const Kana &strokes, const Kana &cores, const Kana &guides,
                const Skeleton &skeleton)
{
    constexpr double kMeanOff = 3.5, kFurthestOff = 25, kSharedShare = 0.5, kLeftOver = 6;
    constexpr double kCoupled = 12;
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const QPolygonF drawn = Resampled(strokes[i], 0.5), guide = Resampled(guides[i], 0.5);
        const double mean = (MeanDistance(drawn, guide) + MeanDistance(guide, drawn)) / 2;
        double furthest = 0;
        for (QPointF p : guide)
            furthest = std::max(furthest, DistanceToLine(p, drawn));
        if (mean > kMeanOff || furthest > kFurthestOff)
            return QStringLiteral("stroke %1 %2 units off KanjiVG's on average, %3 at most")
                .arg(i + 1)
                .arg(mean, 0, 'f', 1)
                .arg(furthest, 0, 'f', 1);
        // Loops go round the way KanjiVG's go, and the stroke (less what it ran on beyond
        // KanjiVG's ends) follows KanjiVG's in order: close by the Fréchet distance.
        const double turning = Turning(drawn), guideTurning = Turning(guide);
        if (std::abs(guideTurning) > std::numbers::pi && turning * guideTurning < 0)
            return QStringLiteral("stroke %1 turns the other way").arg(i + 1);
        const double coupled = Frechet(Resampled(cores[i], StrokeChecker::Length(cores[i]) / 40),
                                       Resampled(guides[i], StrokeChecker::Length(guides[i]) / 40));
        if (coupled > kCoupled)
            return QStringLiteral("stroke %1 follows KanjiVG's in another order (%2)")
                .arg(i + 1)
                .arg(coupled, 0, 'f', 1);
        const double ratio = StrokeChecker::Length(strokes[i]) / StrokeChecker::Length(guides[i]);
        if (ratio < 0.5 || ratio > 2.2)
            return QStringLiteral("stroke %1 %2 times KanjiVG's length")
                .arg(i + 1)
                .arg(ratio, 0, 'f', 2);
    }
    for (qsizetype i = 0; i < strokes.size(); ++i)
        for (qsizetype j = i + 1; j < strokes.size(); ++j) {
            const double shared =
                std::min(Shared(strokes[i], strokes[j], 0.6), Shared(strokes[j], strokes[i], 0.6));
            if (shared > kSharedShare * std::min(StrokeChecker::Length(strokes[i]),
                                                 StrokeChecker::Length(strokes[j])))
                return QStringLiteral("strokes %1 and %2 share %3 units")
                    .arg(i + 1)
                    .arg(j + 1)
                    .arg(shared, 0, 'f', 1);
        }
    // Within a stroke's width of a cut stroke is that stroke's: the forks thinning leaves at a
    // square end are not a part left out.
    double left = 0;
    const double near = std::max(1.5, skeleton.halfWidth + 1);
    for (QPointF p : skeleton.units) {
        bool taken = false;
        for (const QPolygonF &stroke : strokes)
            if (DistanceToLine(p, stroke) < near) {
                taken = true;
                break;
            }
        left += !taken;
    }
    left /= kScale;
    if (left > kLeftOver)
        return QStringLiteral("%1 units of the glyph in no stroke").arg(left, 0, 'f', 1);
    return {};
}

struct Glyph
{
    Grid shape;
    Skeleton skeleton;
    Overlay overlay;
};

// The laid-over stroke moved and scaled onto the skeleton's nearest lines: a typeface places
// and sizes each stroke a little otherwise than KanjiVG, by more than its own strokes lie
// apart. Closest points both ways within a few units, so that no stroke is drawn to a
// neighbour far off, nor shrunk onto a part of its own line.
QPolygonF Settled(const QPolygonF &guide, const Skeleton &skeleton)
{
    constexpr double kReach = 10;
    QPolygonF settled = guide;
    const QPointF centre = guide.boundingRect().center();
    double sx = 1, sy = 1, tx = 0, ty = 0;
    for (int round = 0; round < 12; ++round) {
        std::vector<std::pair<QPointF, QPointF>> pairs; // (guide point, skeleton point)
        for (qsizetype i = 0; i < settled.size(); ++i) {
            const QPointF q = skeleton.units[size_t(Nearest(skeleton.units, settled[i]))];
            if (Distance(settled[i], q) < kReach)
                pairs.emplace_back(guide[i] - centre, q);
        }
        if (pairs.size() < size_t(settled.size()) / 3)
            break;
        const std::vector<QPointF> points(settled.begin(), settled.end());
        for (size_t v = 0; v < skeleton.units.size(); v += 2) {
            const QPointF q = skeleton.units[v];
            const int i = Nearest(points, q);
            if (Distance(points[size_t(i)], q) < std::min(kReach, 4.0))
                pairs.emplace_back(guide[i] - centre, q);
        }
        auto fit = [&](auto coordinate, double &scale, double &shift) {
            double n = 0, sa = 0, sb = 0, saa = 0, sab = 0;
            for (const auto &[from, to] : pairs) {
                const double a = coordinate(from), b = coordinate(to);
                n += 1, sa += a, sb += b, saa += a * a, sab += a * b;
            }
            const double det = n * saa - sa * sa;
            // A stroke straight along one axis says nothing of its scale across it.
            scale = std::abs(det) > 1e-6 * n * n ? std::clamp((n * sab - sa * sb) / det, 0.75, 1.35)
                                                 : 1;
            shift = (sb - scale * sa) / n;
        };
        fit([](QPointF p) { return p.x(); }, sx, tx);
        fit([](QPointF p) { return p.y(); }, sy, ty);
        for (qsizetype i = 0; i < guide.size(); ++i)
            settled[i] = QPointF(sx * (guide[i].x() - centre.x()) + tx,
                                 sy * (guide[i].y() - centre.y()) + ty);
    }
    return settled;
}

// The glyph's skeleton, as the cut takes it.
Glyph GlyphOf(const QRawFont &raw, quint32 index, const EmBox &box)
{
    Glyph glyph;
    glyph.shape = Render(raw, index, box);
    Grid skeleton = Thinned(glyph.shape);
    const std::vector<float> inside = DistanceInside(glyph.shape);
    Pruned(skeleton, inside);
    glyph.skeleton = SkeletonOf(skeleton, inside);
    return glyph;
}

// A typeface fills its em with a kana, KanjiVG draws its kana smaller in its box (BIZ UDGothic's
// kana are some 1.2 times KanjiVG's across, Klee One's 1.05): a hand that traces writes at the
// model's size, so the em is drawn smaller by the typeface's median, over the kana, of its
// skeleton's extent against KanjiVG's (the square root of their bounds' areas). Each kana keeps
// the typeface's own proportions against the rest: a tall ハ stays tall.
double KanaScale(const QRawFont &raw, EmBox box, const QList<KanaToCut> &all)
{
    box.scale = 1;
    std::vector<double> ratios;
    for (const KanaToCut &k : all) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(k.kana)));
        if (glyphs.size() != 1 || glyphs[0] == 0 || k.model.isEmpty())
            continue;
        const Glyph glyph = GlyphOf(raw, glyphs[0], box);
        if (glyph.skeleton.units.empty())
            continue;
        QRectF drawn(glyph.skeleton.units.front(), QSizeF());
        for (QPointF p : glyph.skeleton.units)
            drawn |= QRectF(p, QSizeF(1e-3, 1e-3));
        QRectF model;
        for (const QPolygonF &stroke : k.model)
            model = model.isNull() ? stroke.boundingRect() : model | stroke.boundingRect();
        if (model.width() * model.height() > 0)
            ratios.push_back(
                std::sqrt(drawn.width() * drawn.height() / (model.width() * model.height())));
    }
    if (ratios.empty())
        return 1;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

Cut CutKana(const Glyph &glyph, const Kana &model)
{
    Cut cut;
    Kana guides;
    std::vector<std::vector<int>> paths;
    Kana cores; // each stroke's path before it ran on
    for (const QPolygonF &stroke : model) {
        const QPolygonF guide = Settled(Resampled(glyph.overlay.map(stroke), 1), glyph.skeleton);
        guides.append(guide);
        paths.push_back(Follow(glyph.skeleton, guide));
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        // What the other strokes took, and a unit around it, where they cross or touch.
        std::vector<bool> taken(glyph.skeleton.pixels.size(), false);
        for (size_t j = 0; j < paths.size(); ++j)
            if (j != i)
                for (int v : paths[j])
                    taken[size_t(v)] = true;
        for (int round = 0; round < kScale; ++round) {
            std::vector<bool> grown = taken;
            for (size_t v = 0; v < taken.size(); ++v)
                if (taken[v])
                    for (int w : glyph.skeleton.next[v])
                        grown[size_t(w)] = true;
            taken = grown;
        }
        std::vector<int> &path = paths[i];
        QPolygonF core;
        for (int v : path)
            core.append(glyph.skeleton.units[size_t(v)]);
        cores.append(core);
        RunOn(glyph.skeleton, path, guides[qsizetype(i)], false, taken);
        RunOn(glyph.skeleton, path, guides[qsizetype(i)], true, taken);
        QPolygonF line;
        for (int v : path)
            line.append(glyph.skeleton.units[size_t(v)]);
        cut.strokes.append(Simplified(line, kSimplify));
    }
    cut.fault = FaultOf(cut.strokes, cores, guides, glyph.skeleton);
    for (const QPolygonF &stroke : cut.strokes)
        for (QPointF p : stroke)
            if (cut.fault.isEmpty() && (p.x() < 0 || p.y() < 0 || p.x() > kBox || p.y() > kBox))
                cut.fault = QStringLiteral("a stroke leaves the box");
    return cut;
}

// ---- Pictures to check the cut by eye --------------------------------------------------------

QImage Picture(const Glyph &glyph, const Cut &cut, const Kana &model, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const double k = size / (kBox + 2 * kMargin);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (glyph.shape.at(int(x / k * kScale), int(y / k * kScale)))
                image.setPixel(x, y, qRgb(225, 225, 225));
    for (QPoint p : glyph.skeleton.pixels)
        image.setPixel(std::min(size - 1, int(p.x() * k / kScale)),
                       std::min(size - 1, int(p.y() * k / kScale)), qRgb(90, 90, 90));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(k, k);
    painter.translate(kMargin, kMargin);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 0.4, Qt::DashLine));
    painter.drawRect(QRectF(0, 0, kBox, kBox));
    painter.setPen(QPen(QColor(120, 120, 120, 160), 0.3, Qt::DashLine));
    for (const QPolygonF &stroke : model)
        painter.drawPolyline(glyph.overlay.map(stroke));
    static const QColor colours[] = {Qt::red,     QColor(0, 150, 0),  Qt::blue, QColor(230, 140, 0),
                                     Qt::magenta, QColor(0, 160, 170)};
    QFont font;
    font.setPixelSize(7);
    font.setBold(true);
    painter.setFont(font);
    for (qsizetype i = 0; i < (qEnvironmentVariableIsSet("HF_SKEL") ? 0 : cut.strokes.size());
         ++i) {
        const QColor colour = colours[i % 6];
        painter.setPen(QPen(colour, 0.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(cut.strokes[i]);
        if (cut.strokes[i].isEmpty())
            continue;
        painter.setBrush(colour);
        painter.drawEllipse(cut.strokes[i].first(), 1.2, 1.2);
        painter.drawText(cut.strokes[i].first() + QPointF(1.5, -1.5), QString::number(i + 1));
    }
    if (!cut.fault.isEmpty()) {
        painter.setPen(Qt::red);
        painter.drawText(QPointF(-kMargin + 1, kBox + kMargin - 1), u"×"_qs);
    }
    return image;
}

// ---- The program ---------------------------------------------------------------------------

QList<KanaToCut> ReadKana(const QStringList &tables, const QString &kanjivg)
{
    QList<KanaToCut> all;
    for (const QString &table : tables) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw Exception(QStringLiteral("cannot read %1").arg(table));
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        for (QString row; in.readLineInto(&row);) {
            if (row.isEmpty() || row.startsWith(u'#'))
                continue;
            const QString field = row.split(u'\t').value(1);
            const char16_t kana = field.isEmpty() ? 0 : field[0].unicode();
            KanaToCut k{kana, {}};
            const QString svg =
                QStringLiteral("%1/%2.svg").arg(kanjivg).arg(int(kana), 5, 16, QLatin1Char('0'));
            for (const Stroke &stroke : StrokeFile::read(svg))
                k.model.append(StrokeChecker::Flatten(stroke.path));
            all.append(k);
        }
    }
    return all;
}

QString FileNameOf(const QString &typeface)
{
    return typeface.toLower().replace(u' ', u'-') + u".txt"_qs;
}

QString Number(double v)
{
    return QString::number(v, 'f', 2);
}

struct Tally
{
    int kana = 0, strokes = 0;
};

// Cuts `all`; the em's scale is taken over `every` kana, so that cutting a few to look at them
// cuts them as the whole fixture does.
void MakeTypeface(const QString &typeface, const QList<KanaToCut> &every,
                  const QList<KanaToCut> &all, const QString &out, const QString &pictures)
{
    QFont font(typeface);
    font.setPixelSize(int(kBox * kScale));
    font.setStyleStrategy(QFont::NoFontMerging);
    if (QFontInfo(font).family() != typeface)
        throw Exception(QStringLiteral("no typeface %1 on this system (got %2)")
                            .arg(typeface, QFontInfo(font).family()));
    const QRawFont raw = QRawFont::fromFont(font);
    EmBox box = EmBoxOf(raw);
    box.scale = KanaScale(raw, box, every);

    QString body;
    QStringList notCut;
    Tally clean, tried;
    QImage sheet;
    int cell = 150, columns = 12;
    int index = 0;
    for (const KanaToCut &k : all) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QChar(k.kana)));
        Cut cut;
        Glyph glyph;
        tried.kana += 1;
        tried.strokes += int(k.model.size());
        if (glyphs.size() != 1 || glyphs[0] == 0) {
            cut.fault = u"no glyph"_qs;
        } else {
            glyph = GlyphOf(raw, glyphs[0], box);
            glyph.overlay = Laid(k.model, glyph.skeleton);
            cut = CutKana(glyph, k.model);
        }
        if (cut.fault.isEmpty()) {
            clean.kana += 1;
            clean.strokes += int(cut.strokes.size());
            for (qsizetype i = 0; i < cut.strokes.size(); ++i) {
                QStringList points;
                for (QPointF p : cut.strokes[i])
                    points << Number(p.x()) + u',' + Number(p.y());
                body += QStringLiteral("%1\t%2\t%3\n")
                            .arg(QChar(k.kana))
                            .arg(i + 1)
                            .arg(points.join(u' '));
            }
        } else {
            notCut << QStringLiteral("%1 (%2)").arg(QChar(k.kana), cut.fault);
        }
        if (!pictures.isEmpty()) {
            if (index % 71 == 0) {
                if (!sheet.isNull())
                    sheet.save(QStringLiteral("%1/%2-%3.png")
                                   .arg(pictures, FileNameOf(typeface).chopped(4))
                                   .arg(index / 71));
                sheet = QImage(columns * cell, 6 * cell, QImage::Format_RGB32);
                sheet.fill(Qt::white);
            }
            const QImage picture = Picture(glyph, cut, k.model, cell);
            QPainter(&sheet).drawImage((index % 71) % columns * cell, (index % 71) / columns * cell,
                                       picture);
            Picture(glyph, cut, k.model, 600)
                .save(QStringLiteral("%1/%2-%3.png")
                          .arg(pictures, FileNameOf(typeface).chopped(4))
                          .arg(int(k.kana), 4, 16, QLatin1Char('0')));
        }
        ++index;
    }
    if (!sheet.isNull())
        sheet.save(QStringLiteral("%1/%2-%3.png")
                       .arg(pictures, FileNameOf(typeface).chopped(4))
                       .arg((index + 70) / 71));

    QFile file(QDir(out).filePath(FileNameOf(typeface)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("cannot write %1").arg(file.fileName()));
    QTextStream text(&file);
    text.setEncoding(QStringConverter::Utf8);
    text << u"# The kana of "_qs << typeface << u" ("_qs << QFontInfo(font).styleName()
         << u"), a typeface under the SIL Open Font License 1.1, as Debian packages it,\n"_qs
         << u"# thinned to its centre-lines and cut into strokes. The strokes' order and how they "
            u"are\n# matched come from KanjiVG (Ulrich Apel, CC BY-SA 3.0).\n"_qs
         << u"# The em square is drawn onto KanjiVG's 109-unit box, with "_qs << box.how
         << QStringLiteral(
                ", and %1 times smaller about the box's middle: the median of the kana's "
                "extents against KanjiVG's")
                .arg(box.scale, 0, 'f', 3)
         << u".\n# Made by tests/support/handsfixture.cpp (HACKING.md tells how); do not edit.\n"_qs
         << QStringLiteral("# Cut cleanly: %1 of %2 kana, %3 of %4 strokes.\n")
                .arg(clean.kana)
                .arg(tried.kana)
                .arg(clean.strokes)
                .arg(tried.strokes);
    for (const QString &k : notCut)
        text << u"# Not cut: "_qs << k << u'\n';
    text << u"# Each line a stroke: the kana, its stroke number, its points (x,y).\n"_qs
         << u"typeface\t"_qs << typeface << u'\n' << body;
    std::printf("%s: %d of %d kana, %d of %d strokes cut cleanly\n", qPrintable(typeface),
                clean.kana, tried.kana, clean.strokes, tried.strokes);
    for (const QString &k : notCut)
        std::printf("  not cut: %s\n", qPrintable(k));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Cuts typefaces' kana into KanjiVG's strokes."_qs);
    parser.addHelpOption();
    const QCommandLineOption kanjivg(u"kanjivg"_qs, u"KanjiVG's SVG folder."_qs, u"dir"_qs);
    const QCommandLineOption kana(u"kana"_qs, u"A kana table (.tsv)."_qs, u"file"_qs);
    const QCommandLineOption out(u"out"_qs, u"Where the fixture goes."_qs, u"dir"_qs);
    const QCommandLineOption pictures(u"pictures"_qs, u"Where pictures of the cut go."_qs,
                                      u"dir"_qs);
    const QCommandLineOption only(u"only"_qs, u"Only these kana, to look at their cut."_qs,
                                  u"kana"_qs);
    parser.addOptions({kanjivg, kana, out, pictures, only});
    parser.addPositionalArgument(u"typeface"_qs, u"The typefaces' family names."_qs);
    parser.process(app);
    if (!parser.isSet(kanjivg) || !parser.isSet(kana) || !parser.isSet(out) ||
        parser.positionalArguments().isEmpty())
        parser.showHelp(2);
    try {
        const QList<KanaToCut> every = ReadKana(parser.values(kana), parser.value(kanjivg));
        QList<KanaToCut> all = every;
        if (parser.isSet(only))
            all.removeIf(
                [&](const KanaToCut &k) { return !parser.value(only).contains(QChar(k.kana)); });
        if (parser.isSet(pictures))
            QDir().mkpath(parser.value(pictures));
        for (const QString &typeface : parser.positionalArguments())
            MakeTypeface(typeface, every, all, parser.value(out), parser.value(pictures));
    } catch (const Exception &error) {
        std::fprintf(stderr, "hands-fixture: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
