#include "sheetlayout.h"

#include <QPageSize>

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
constexpr double kLabel = Mm(5);    // the kana and its stroke count beside each line of squares
constexpr double kLineGap = Mm(3);  // between one line of squares and the next
constexpr double kGroupGap = Mm(3); // least room between the model, the steps and the tracing
constexpr double kStepGap = Mm(1);  // between the small squares of the steps
constexpr int kStepsAlong = 3;      // small squares along a line before they wrap
constexpr int kTracing = 3;
constexpr int kLeastEmpty = 3;
// Rounding of tenths of millimetres must not cost a square its place.
constexpr double kSlack = 0.01;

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

// The squares of one size on a line, for one kana: the first line holds the model and the steps
// before its squares; further lines hold squares only.
class Lines
{
public:
    Lines(const Flow &flow, int strokes, double square, double pitch)
        : m_flow(flow), m_strokes(strokes), m_square(square), m_pitch(pitch),
          m_step(SheetLayout::stepSide(square)),
          // The same room for every kana, so the tracing squares stand in columns down the page.
          m_block(kStepsAlong * m_step + (kStepsAlong - 1) * kStepGap),
          m_perLine(int(std::floor((flow.alongLength() + kSlack) / square)))
    {
        const double head = square + kGroupGap + m_block + kGroupGap;
        m_onFirst = std::max(0, int(std::floor((flow.alongLength() - head + kSlack) / square)));
        // What no square fills on the first line widens its two gaps.
        m_gap = kGroupGap + (flow.alongLength() - head - m_onFirst * square) / 2;
    }

    // The model and its steps on line 0, and the label under them.
    void head(SheetLayout::Kana &kana) const
    {
        kana.model = m_flow.place(0, 0, m_square, m_square);
        kana.label = m_flow.place(0, m_square, m_square + m_gap + m_block, kLabel);
        // The steps: up to three in a line, two lines in a square's height.
        const int along = m_strokes <= kStepsAlong ? m_strokes : (m_strokes + 1) / 2;
        const double across = m_strokes <= kStepsAlong ? (m_square - m_step) / 2 : 0;
        const double at = m_square + m_gap;
        for (int k = 0; k < m_strokes; ++k)
            kana.steps.append(m_flow.place(at + (k % along) * (m_step + kStepGap),
                                           across + (k / along) * (m_step + kStepGap), m_step,
                                           m_step));
    }

    // Squares that follow the steps, touching as on a notebook's page: slot 0 is the first
    // after the steps, counting on along the lines.
    int slotsOn(int lines) const { return m_onFirst + (lines - 1) * m_perLine; }
    QRectF slot(int n) const
    {
        if (n < m_onFirst)
            return m_flow.place(m_square + 2 * m_gap + m_block + n * m_square, 0, m_square,
                                m_square);
        const int line = 1 + (n - m_onFirst) / m_perLine;
        const int at = (n - m_onFirst) % m_perLine;
        return m_flow.place(m_flow.alongLength() - (m_perLine - at) * m_square, line * m_pitch,
                            m_square, m_square);
    }
    int perLine() const { return m_perLine; }

private:
    const Flow &m_flow;
    int m_strokes;
    double m_square;
    double m_pitch;
    double m_step;
    double m_block;
    int m_perLine;
    int m_onFirst = 0;
    double m_gap = kGroupGap;
};

// One kana's squares on lines 0, 1, ... of a flow, from across position 0.
struct Laid
{
    SheetLayout::Kana kana;
    int lines = 1;
};

// fillTo: the lines the kana fills, tracing and empty squares after its own, or 0.
Laid LayKana(const Flow &flow, int index, int strokes, double square, double pitch, int fillTo)
{
    const Lines lines(flow, strokes, square, pitch);
    Laid laid;
    laid.kana.index = index;
    lines.head(laid.kana);
    while (lines.slotsOn(laid.lines) < kTracing + kLeastEmpty)
        ++laid.lines;
    const int own = lines.slotsOn(laid.lines);
    for (int n = 0; n < own; ++n)
        (n < kTracing ? laid.kana.tracing : laid.kana.empty).append(lines.slot(n));
    for (int line = laid.lines; line < fillTo; ++line) {
        for (int at = 0; at < lines.perLine(); ++at) {
            const QRectF square = lines.slot(own + (line - laid.lines) * lines.perLine() + at);
            (at < kTracing ? laid.kana.tracing : laid.kana.empty).append(square);
        }
    }
    laid.lines = std::max(laid.lines, fillTo);
    return laid;
}

} // namespace

double SheetLayout::stepSide(double square)
{
    // Two lines of them in a square's height.
    return (square - kStepGap) / 2;
}

QRectF SheetLayout::headingArea() const
{
    return {kSide, kTop, m_page.width() - 2 * kSide, kHeading};
}

QRectF SheetLayout::footerArea() const
{
    return {kSide, m_page.height() - kBottom - kFooter, m_page.width() - 2 * kSide, kFooter};
}

QRectF SheetLayout::rowsArea() const
{
    const double top = kTop + kHeading;
    return {kSide, top, m_page.width() - 2 * kSide, footerArea().top() - top};
}

SheetLayout::SheetLayout(const QList<int> &strokeCounts, const SheetOptions &options)
    : m_page(QPageSize(options.paper).size(QPageSize::Millimeter) * 10),
      m_vertical(options.vertical)
{
    const Flow flow(rowsArea(), options.vertical);
    const double square = Mm(options.squareMm);
    const double pitch = square + kLabel + kLineGap;
    const int linesPerPage = std::max(1, int((flow.acrossLength() + kLineGap) / pitch));
    // A page's further lines of one kana have no label: the last needs its squares only.
    const int fillLines = std::max(1, 1 + int((flow.acrossLength() - square + kSlack) / pitch));

    Page page;
    int linesUsed = 0;
    for (qsizetype i = 0; i < strokeCounts.size(); ++i) {
        Laid laid =
            LayKana(flow, int(i), strokeCounts[i], square, pitch, options.fillPage ? fillLines : 0);
        if (linesUsed > 0 && (options.fillPage || linesUsed + laid.lines > linesPerPage)) {
            m_pages.append(page);
            page.clear();
            linesUsed = 0;
        }
        // Laid out from the first line; moved to its own.
        const QPointF by =
            flow.place(0, linesUsed * pitch, 0, 0).topLeft() - flow.place(0, 0, 0, 0).topLeft();
        Kana &k = laid.kana;
        k.model.translate(by);
        k.label.translate(by);
        for (QList<QRectF> *rects : {&k.steps, &k.tracing, &k.empty}) {
            for (QRectF &r : *rects)
                r.translate(by);
        }
        page.append(k);
        linesUsed += laid.lines;
    }
    if (!page.isEmpty())
        m_pages.append(page);
}
