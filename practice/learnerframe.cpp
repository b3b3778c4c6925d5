#include "learnerframe.h"

#include "checkthresholds.h"
#include "clipscene.h"
#include "strokechecker.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace T = CheckThresholds;

namespace {

constexpr double kCentre = ClipScene::kStrokeBox / 2;

QPointF Centre(const QPolygonF &points)
{
    QPointF centre;
    for (const QPointF &p : points)
        centre += p / double(points.size());
    return centre;
}

// The points about their centre, at a mean distance of one from it.
QPolygonF Normalised(const QPolygonF &points)
{
    const QPointF centre = Centre(points);
    double radius = 0;
    for (const QPointF &p : points)
        radius += QLineF(p, centre).length() / double(points.size());
    const double scale = radius > 0 ? 1 / radius : 1;
    return QTransform().scale(scale, scale).translate(-centre.x(), -centre.y()).map(points);
}

} // namespace

void LearnerFrame::clear()
{
    const bool anywhere = m_placement == Placement::Anywhere;
    setPriors(1, {}, anywhere ? T::kAnywhereSizeSpread : T::kFrameSizeSpread,
              anywhere ? T::kAnywhereShiftSpread : T::kFrameShiftSpread);
    m_strokes = 0;
    m_offsetSquares = 0;
    m_offsets = 0;
    fit();
}

void LearnerFrame::setPriors(double size, QPointF shift, double sizeSpread, double shiftSpread)
{
    // Each prior as sure as its spread says, about its own mean; no turn.
    m_normal = {};
    m_right = {};
    const double sizeWeight = 1 / (sizeSpread * sizeSpread);
    const double turnWeight = 1 / (T::kFrameTurnSpread * T::kFrameTurnSpread);
    const double shiftWeight = 1 / (shiftSpread * shiftSpread);
    m_normal[0][0] = sizeWeight;
    m_normal[1][1] = turnWeight;
    m_normal[2][2] = shiftWeight;
    m_normal[3][3] = shiftWeight;
    m_right[0] = sizeWeight * size;
    m_right[2] = shiftWeight * shift.x();
    m_right[3] = shiftWeight * shift.y();
}

void LearnerFrame::add(const QPolygonF &drawn, const QPolygonF &model)
{
    if (drawn.isEmpty() || model.isEmpty())
        return;
    const QPolygonF a = StrokeChecker::Resample(drawn, T::kSamples);
    const QPolygonF b = StrokeChecker::Resample(model, T::kSamples);
    if (m_strokes > 0) {
        // The first stroke's offset is the kana's own placing, which the frame takes up.
        const double offset = QLineF(Centre(m_toModel.map(a)), Centre(b)).length();
        m_offsetSquares += offset * offset;
        ++m_offsets;
    }
    if (m_placement == Placement::Anywhere && m_strokes == 0) {
        // Written from memory, the box's own frame says nothing of where the kana lies: the
        // priors are taken from the first stroke, its size from its length against its model's
        // and its shift from where it lies at that size, so that neither is drawn towards the
        // box's middle (a kana written small in a corner would be taken larger than it is).
        const double modelLength = StrokeChecker::Length(b);
        const double size = std::clamp(modelLength > 0 ? StrokeChecker::Length(a) / modelLength : 1,
                                       T::kAnywhereSizeMin, T::kAnywhereSizeMax);
        const QPointF centre(kCentre, kCentre);
        const QPointF shift = Centre(a) - centre - size * (Centre(b) - centre);
        setPriors(size, shift, T::kAnywhereFirstSizeSpread * size, T::kAnywhereFirstShiftSpread);
    }
    QList<std::pair<int, int>> pairs;
    // Paired each about its own centre at one size, where the two lie alike: paired where they
    // lie, a line drawn off or at another size is walked to the model's nearest end, and a
    // line's own run-out or long tail pulls the frame by its length (a typeface's strokes run
    // further than KanjiVG's, a kana from memory lies anywhere at any size).
    StrokeChecker::MeanDistance(Normalised(a), Normalised(b), &pairs);
    // A stroke counts as one observation however many points it has: its points move together
    // when the learner places the stroke a little off.
    const double spread =
        m_placement == Placement::Anywhere ? T::kAnywhereStrokeSpread : T::kFrameStrokeSpread;
    const double weight = 1 / (spread * spread * double(pairs.size()));
    for (const auto &[i, j] : std::as_const(pairs)) {
        const QPointF u = b[j] - QPointF(kCentre, kCentre);
        const QPointF v = a[i] - QPointF(kCentre, kCentre);
        const std::array<double, 4> rowX{u.x(), -u.y(), 1, 0};
        const std::array<double, 4> rowY{u.y(), u.x(), 0, 1};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                m_normal[r][c] += weight * (rowX[r] * rowX[c] + rowY[r] * rowY[c]);
            m_right[r] += weight * (rowX[r] * v.x() + rowY[r] * v.y());
        }
    }
    ++m_strokes;
    fit();
}

void LearnerFrame::fit()
{
    // Gauss-Jordan elimination with partial pivoting, solving for the fit and the covariance at
    // once; the priors keep the system well conditioned.
    std::array<std::array<double, 9>, 4> m{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m[r][c] = m_normal[r][c];
        m[r][4] = m_right[r];
        m[r][5 + r] = 1;
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        std::swap(m[col], m[pivot]);
        const double p = m[col][col];
        for (double &x : m[col])
            x /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == col)
                continue;
            const double f = m[r][col];
            for (int c = 0; c < 9; ++c)
                m[r][c] -= f * m[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m_spread[r][c] = m[r][5 + c];
    const double a = m[0][4], b = m[1][4], tx = m[2][4], ty = m[3][4];
    const QTransform toLearner(a, b, -b, a, kCentre + tx - a * kCentre + b * kCentre,
                               kCentre + ty - b * kCentre - a * kCentre);
    m_toModel = toLearner.inverted();
}

double LearnerFrame::uncertainty(QPointF modelPoint) const
{
    const QPointF u = modelPoint - QPointF(kCentre, kCentre);
    const std::array<double, 4> rowX{u.x(), -u.y(), 1, 0};
    const std::array<double, 4> rowY{u.y(), u.x(), 0, 1};
    double variance = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            variance += m_spread[r][c] * (rowX[r] * rowX[c] + rowY[r] * rowY[c]);
    return std::sqrt(std::max(0.0, variance));
}

double LearnerFrame::sizeUncertainty() const
{
    return std::sqrt(std::max(0.0, m_spread[0][0] + m_spread[1][1]));
}

double LearnerFrame::placing() const
{
    // From memory a stroke's offset says as much of the frame's size, still unsure, as of the
    // learner's placing.
    if (m_placement == Placement::Anywhere)
        return 1;
    // The offsets' root mean square, drawn towards a hand's usual by a prior worth
    // kPlacingPrior strokes (an estimate of the noise from the innovations, as an adaptive
    // Kalman filter makes it).
    const double usual = T::kFrameStrokeSpread * T::kFrameStrokeSpread;
    const double spread = std::sqrt((T::kPlacingPrior * usual + m_offsetSquares) /
                                    (T::kPlacingPrior + double(m_offsets)) / usual);
    return std::clamp(spread, T::kPlacingTightest, 1.0);
}
