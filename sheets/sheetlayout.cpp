#include "sheetlayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Mm(double mm)
{
    return mm * 10;
}

constexpr double kSide = Mm(10);    // left and right margins
constexpr double kTop = Mm(10);     // above the heading
constexpr double kHeading = Mm(30); // the heading and the fields under it
constexpr double kFooter = Mm(8);   // the credit line and the page number
constexpr double kBottom = Mm(7);   // below the footer
constexpr double kLabel = Mm(5);    // the stroke count's band beside each line of squares
constexpr double kLineGap = Mm(3);  // between one line of squares and the next
constexpr double kGroupGap = Mm(3); // between the model, the steps and the tracing squares
constexpr double kStepGap = Mm(1);  // between the small squares of the steps
constexpr int kStepsAlong = 3;      // small squares along a line before they wrap
constexpr int kLeastEmpty = 3;

// A line's squares run along it; lines stack across. In rows, along is left to right and
// across top to bottom; in columns, along is top to bottom and across right to left.
class Flow
{
public:
    Flow(const QRectF &area, bool vertical) : m_area(area), m_vertical(vertical) {}

    double alongLength() const { return m_vertical ? m_area.height() : m_area.width(); }
    double acrossLength() const { return m_vertical ? m_area.width() : m_area.height(); }

    QRectF place(double along, double across, double alongSize, double acrossSize) const
    {
        if (m_vertical)
            return {m_area.right() - across - acrossSize, m_area.top() + along, acrossSize,
                    alongSize};
        return {m_area.left() + along, m_area.top() + across, alongSize, acrossSize};
    }

private:
    QRectF m_area;
    bool m_vertical;
};

// One kana's squares on lines 0, 1, ... of a flow, from across position 0.
struct Laid
{
    SheetLayout::Kana kana;
    int lines = 1;
};

Laid LayKana(const Flow &flow, int index, int strokes, double square, double pitch)
{
    Laid laid;
    laid.kana.index = index;
    double along = 0;
    int line = 0;
    const auto next = [&](double size, double gap) {
        if (along > 0)
            along += gap;
        if (along + size > flow.alongLength() + 0.01) {
            ++line;
            along = 0;
        }
        const double at = along;
        along += size;
        return at;
    };

    laid.kana.model = flow.place(next(square, 0), 0, square, square);
    laid.kana.label = flow.place(0, square, square, kLabel);

    // The steps: up to three in a line, two lines in a square's height.
    const int stepsAlong = strokes <= kStepsAlong ? strokes : (strokes + 1) / 2;
    const int stepLines = strokes <= kStepsAlong ? 1 : 2;
    const double step = (square - kStepGap) / 2;
    // The same room for every kana, so the tracing squares stand in columns down the page.
    const double block = kStepsAlong * step + (kStepsAlong - 1) * kStepGap;
    const double blockAt = next(block, kGroupGap);
    const double blockAcross = line * pitch + (stepLines == 1 ? (square - step) / 2 : 0);
    for (int k = 0; k < strokes; ++k) {
        const int a = k % stepsAlong;
        const int c = k / stepsAlong;
        laid.kana.steps.append(flow.place(blockAt + a * (step + kStepGap),
                                          blockAcross + c * (step + kStepGap), step, step));
    }

    // Tracing and empty squares touch, as on a notebook's page.
    double gap = kGroupGap;
    for (int t = 0; t < 3; ++t) {
        const double at = next(square, gap);
        laid.kana.tracing.append(flow.place(at, line * pitch, square, square));
        gap = 0;
    }
    int room = int(std::floor((flow.alongLength() - along + 0.01) / square));
    if (room < kLeastEmpty) {
        ++line;
        along = 0;
        room = int(std::floor((flow.alongLength() + 0.01) / square));
    }
    for (int e = 0; e < room; ++e) {
        laid.kana.empty.append(flow.place(along, line * pitch, square, square));
        along += square;
    }
    laid.lines = line + 1;
    return laid;
}

QRectF Shifted(const QRectF &rect, const QPointF &by)
{
    return rect.translated(by);
}

} // namespace

QRectF SheetLayout::headingArea()
{
    return {kSide, kTop, kPage.width() - 2 * kSide, kHeading};
}

QRectF SheetLayout::footerArea()
{
    return {kSide, kPage.height() - kBottom - kFooter, kPage.width() - 2 * kSide, kFooter};
}

QRectF SheetLayout::rowsArea()
{
    const double top = kTop + kHeading;
    return {kSide, top, kPage.width() - 2 * kSide, footerArea().top() - top};
}

SheetLayout::SheetLayout(const QList<int> &strokeCounts, const SheetOptions &options)
    : m_vertical(options.vertical)
{
    const Flow flow(rowsArea(), options.vertical);
    const double square = Mm(options.squareMm);
    const double pitch = square + kLabel + kLineGap;
    const int linesPerPage = std::max(1, int((flow.acrossLength() + kLineGap) / pitch));

    Page page;
    int linesUsed = 0;
    for (qsizetype i = 0; i < strokeCounts.size(); ++i) {
        Laid laid = LayKana(flow, int(i), strokeCounts[i], square, pitch);
        if (linesUsed > 0 && linesUsed + laid.lines > linesPerPage) {
            m_pages.append(page);
            page.clear();
            linesUsed = 0;
        }
        // Laid out from the first line; moved to its own.
        const QRectF origin = flow.place(0, 0, 0, 0);
        const QRectF target = flow.place(0, linesUsed * pitch, 0, 0);
        const QPointF by = target.topLeft() - origin.topLeft();
        Kana &k = laid.kana;
        k.model = Shifted(k.model, by);
        k.label = Shifted(k.label, by);
        for (QList<QRectF> *rects : {&k.steps, &k.tracing, &k.empty}) {
            for (QRectF &r : *rects)
                r = Shifted(r, by);
        }
        page.append(k);
        linesUsed += laid.lines;
    }
    if (!page.isEmpty())
        m_pages.append(page);
}
