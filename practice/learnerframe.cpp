#include "learnerframe.h"

#include "checkthresholds.h"
#include "clipscene.h"
#include "strokechecker.h"

#include <cmath>
#include <utility>

namespace T = CheckThresholds;

namespace {

constexpr double kCentre = ClipScene::kStrokeBox / 2;

} // namespace

void LearnerFrame::clear()
{
    m_normal = {};
    m_right = {};
    // The priors: size 1 and no turn, no shift, each as sure as its spread says.
    const bool anywhere = m_placement == Placement::Anywhere;
    const double sizeSpread = anywhere ? T::kAnywhereSizeSpread : T::kFrameSizeSpread;
    const double shiftSpread = anywhere ? T::kAnywhereShiftSpread : T::kFrameShiftSpread;
    const double size = 1 / (sizeSpread * sizeSpread);
    const double turn = 1 / (T::kFrameTurnSpread * T::kFrameTurnSpread);
    const double shift = 1 / (shiftSpread * shiftSpread);
    m_normal[0][0] = size;
    m_normal[1][1] = turn;
    m_normal[2][2] = shift;
    m_normal[3][3] = shift;
    m_right[0] = size;
    m_strokes = 0;
    fit();
}

void LearnerFrame::add(const QPolygonF &drawn, const QPolygonF &model)
{
    if (drawn.isEmpty() || model.isEmpty())
        return;
    const QPolygonF a = StrokeChecker::Resample(drawn, T::kSamples);
    const QPolygonF b = StrokeChecker::Resample(model, T::kSamples);
    QList<std::pair<int, int>> pairs;
    StrokeChecker::MeanDistance(a, b, &pairs);
    // A stroke counts as one observation however many points it has: its points move together
    // when the learner places the stroke a little off.
    const double weight =
        1 / (T::kFrameStrokeSpread * T::kFrameStrokeSpread * double(pairs.size()));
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
