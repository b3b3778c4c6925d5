/*
 * Draws one clip's picture in fixed frame pixels. The constructor scales the strokes into the box,
 * builds the timeline from their lengths, then makes the fonts and settles the numbers' places.
 * The painting methods read these and take a frame number, so a frame can be drawn without those
 * before it. Paper, shadow and margin text go down first, then finished strokes, the stroke under
 * way, and the numbers on top. The first call to frame() fills a stored background, which later
 * calls copy. The static helpers give other drawing code the same fonts, colours and placing
 * rules.
 */
#include "clipscene.h"

#include "exception.h"
#include "japanesefonts.h"
#include "kanatable.h"
#include "strokedata.h"
#include "strokefile.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <limits>

namespace {

const QColor kPaper(255, 255, 255);
const QColor kBorder(128, 128, 128);
const QColor kCross(200, 200, 200);
const QColor kShadow(226, 226, 226);
// QColor takes a bare QRgb as opaque whatever its top byte, so these constants, which have none,
// still paint solid.
const QColor kActive(ClipScene::kActiveInk);
const QColor kDone(ClipScene::kDoneInk);
const QColor kReading(64, 64, 64);
const QColor kCount(128, 128, 128);

QFont cjkFont(double pixelSize, QFont::Weight weight, ClipScene::Fonts fonts)
{
    QFont font = fonts == ClipScene::Fonts::Noto
                     ? QFont(QStringLiteral("Noto Sans CJK JP"))
                     : WithJapaneseFallbacks(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    // A QFont keeps the family it was asked for even when Qt substitutes another; QFontInfo names
    // the one really matched. Without this comparison a missing Noto would pass unnoticed into the
    // picture.
    if (fonts == ClipScene::Fonts::Noto && QFontInfo(font).family() != font.family())
        throw Exception(
            QStringLiteral("the font \"%1\" is not installed (fonts-noto-cjk)").arg(font.family()));
    return font;
}

// The scale applies to a point first, then the shift to the box's corner. With 640 / 109, about
// 5.87, the stroke box's middle (54.5, 54.5) lands on (512, 360), the centre of kBox. One scale
// serves both axes because kBox is square.
QList<StrokeTrace> toFrame(const QList<Stroke> &strokes)
{
    const double scale = ClipScene::kBox.width() / ClipScene::kStrokeBox;
    const QTransform transform =
        QTransform::fromTranslate(ClipScene::kBox.left(), ClipScene::kBox.top())
            .scale(scale, scale);
    QList<StrokeTrace> traces;
    for (const Stroke &stroke : strokes)
        traces.append(StrokeTrace(transform.map(stroke.path)));
    return traces;
}

// Keeps the strokes' order, since the timeline is later asked about a stroke by its index in
// m_strokes.
QList<double> lengths(const QList<StrokeTrace> &strokes)
{
    QList<double> out;
    for (const StrokeTrace &stroke : strokes)
        out.append(stroke.length());
    return out;
}

// The width is in frame pixels, so a painter scaled for another size scales the line with it.
QPen strokePen(const QColor &color)
{
    return QPen(color, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Long readings shrink to fit the margin.
QFont fitted(QFont font, const QString &text)
{
    // Text 336 pixels wide at size 88 gets 88 * 168 / 336 = 44. The cast drops the fraction, so
    // rounding never enlarges the text. Text that fits, or is empty, keeps its size.
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    if (width > ClipScene::kMargin.width())
        font.setPixelSize(int(font.pixelSize() * ClipScene::kMargin.width() / width));
    return font;
}

// The box's frame and its dashed cross, on the paper.
void paintPaper(QPainter &painter)
{
    const QRectF box = ClipScene::kBox;
    // Two-pixel lines on even coordinates fill whole pixels and whole chroma blocks: crisp.
    QPen cross(kCross, 2, Qt::CustomDashLine, Qt::FlatCap);
    // The pattern counts in pen widths: at width 2 it gives dashes of 12 pixels and gaps of 8.
    cross.setDashPattern({6, 4});
    painter.setPen(cross);
    const QPointF centre = box.center();
    painter.drawLine(QPointF(centre.x(), box.top()), QPointF(centre.x(), box.bottom()));
    painter.drawLine(QPointF(box.left(), centre.y()), QPointF(box.right(), centre.y()));
    painter.setPen(QPen(kBorder, 2));
    // Besides keeping the frame hollow, this leaves the painter without a brush for
    // paintBackground, whose stroke paths would otherwise be filled as shapes.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
}

// The margin's two lines, each centred: the larger one and below it the smaller one.
void paintMargin(QPainter &painter, const QString &first, const QFont &firstFont,
                 const QString &second, const QFont &secondFont)
{
    const QRectF margin = ClipScene::kMargin;
    // The first baseline falls at 40 + 96 = 136 and the second at 208, both centred on x = 932.
    // The fonts' heights play no part, so a reading shrunk to fit stays on the same line.
    const double baseline = margin.top() + 96;
    painter.setFont(firstFont);
    painter.setPen(kReading);
    painter.drawText(
        QPointF(margin.center().x() - QFontMetricsF(firstFont).horizontalAdvance(first) / 2,
                baseline),
        first);
    painter.setFont(secondFont);
    painter.setPen(kCount);
    painter.drawText(
        QPointF(margin.center().x() - QFontMetricsF(secondFont).horizontalAdvance(second) / 2,
                baseline + 72),
        second);
}

} // namespace

// m_timeline is initialised from m_strokes, so m_strokes must stay declared before it in the
// class. The numbers wait for the body because they need both the strokes and m_numberFont.
ClipScene::ClipScene(const QList<Stroke> &strokes, const QString &reading, double penSpeed,
                     Fonts fonts, const QList<NumberPlacer::Placement> &numbers)
    : m_strokes(toFrame(strokes)), m_timeline(lengths(m_strokes), penSpeed), m_reading(reading),
      m_readingFont(fitted(cjkFont(88, QFont::Normal, fonts), reading)),
      m_countFont(cjkFont(44, QFont::Normal, fonts)), m_numberFont(cjkFont(52, QFont::Bold, fonts))
{
    // An empty list, the default argument, fails the count check for any kana with strokes, and so
    // leads to placing them here.
    m_numbers = placedFor(numbers, m_strokes.size(), m_numberFont)
                    ? numbers
                    : placeNumbers(m_strokes, m_numberFont);
}

QColor ClipScene::colour(Colour colour)
{
    switch (colour) {
    case Colour::Paper:
        return kPaper;
    case Colour::Border:
        return kBorder;
    case Colour::Cross:
        return kCross;
    case Colour::Shadow:
        return kShadow;
    case Colour::Active:
        return kActive;
    case Colour::Done:
        return kDone;
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new colour is left out.
    return kDone;
}

QFont ClipScene::sceneFont(double pixelSize, QFont::Weight weight)
{
    return cjkFont(pixelSize, weight, Fonts::AnyJapanese);
}

QList<StrokeTrace> ClipScene::inFrame(const QList<Stroke> &strokes)
{
    return toFrame(strokes);
}

QList<NumberPlacer::Placement> ClipScene::placeNumbers(const QList<StrokeTrace> &strokes,
                                                       const QFont &font)
{
    // The area runs from 4 to 1020 across and 4 to 716 down, which keeps digits 4 pixels inside
    // the columns shown. The margin is blocked so that no number lands on the reading or the
    // count.
    const NumberPlacer placer(kFrameSize, kPenWidth,
                              QRectF(4, 4, kShownWidth - 8, kFrameSize.height() - 8), {kMargin});
    return placer.place(strokes, font);
}

bool ClipScene::placedFor(const QList<NumberPlacer::Placement> &numbers, qsizetype strokes,
                          const QFont &font)
{
    // The placer weighs a number by its digits' ink alone, which it moves whole: the same ink
    // goes to the same place.
    constexpr double kSame = 1e-9;
    if (numbers.size() != strokes)
        return false;
    // NumberPlacer sets a baseline as the box's corner less the ink's corner. Undoing that with
    // this font's ink must give zero, and the sizes must agree too; a font with other digits fails
    // one or the other. The texts must also run 1, 2, 3 in stroke order.
    const QFontMetricsF metrics(font);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const NumberPlacer::Placement &number = numbers[i];
        const QRectF ink = metrics.tightBoundingRect(number.text);
        const QPointF offset = number.box.topLeft() - number.baseline - ink.topLeft();
        if (number.text != QString::number(i + 1) || std::abs(offset.x()) > kSame ||
            std::abs(offset.y()) > kSame || std::abs(ink.width() - number.box.width()) > kSame ||
            std::abs(ink.height() - number.box.height()) > kSame)
            return false;
    }
    return true;
}

QString ClipScene::svgFileName(int clipNumber, const QString &svgDir)
{
    // The name is the code point in lower-case hexadecimal, padded to five digits: ネ, U+30CD,
    // gives 030cd.svg.
    const int codePoint = KanaRowOf(clipNumber).kana;
    return QDir(svgDir).filePath(QStringLiteral("%1.svg").arg(codePoint, 5, 16, QLatin1Char('0')));
}

ClipScene ClipScene::forClip(int clipNumber, const QString &svgDir)
{
    // Checked before the number reaches KanaRowOf, either here or through svgFileName, which does
    // no check of its own.
    if (clipNumber < 1 || clipNumber > RSMaxNum)
        throw Exception(
            QStringLiteral("there is no clip %1 (1..%2)").arg(clipNumber).arg(RSMaxNum));
    return ClipScene(StrokeFile::read(svgFileName(clipNumber, svgDir)),
                     QString::fromLatin1(KanaRowOf(clipNumber).reading), Edition().penSpeed,
                     Fonts::Noto);
}

ClipScene ClipScene::forClip(int clipNumber)
{
    return ClipScene(StrokeData::Of(clipNumber), QString::fromLatin1(KanaRowOf(clipNumber).reading),
                     Edition().penSpeed, Fonts::AnyJapanese, StrokeData::NumbersOf(clipNumber));
}

void ClipScene::paintBackground(QPainter &painter) const
{
    painter.save();
    // Covers the whole frame, which frame() relies on: a new QImage starts with undefined pixels.
    painter.fillRect(QRectF(QPointF(0, 0), kFrameSize), kPaper);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPaper(painter);

    painter.setPen(strokePen(kShadow));
    for (const StrokeTrace &stroke : m_strokes)
        painter.drawPath(stroke.path());

    paintMargin(painter, m_reading, m_readingFont, QString::number(m_strokes.size()) + QChar(u'画'),
                m_countFont);
    painter.restore();
}

void ClipScene::paintBlankSheet(QPainter &painter, const QString &first, const QString &second)
{
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), kFrameSize), kPaper);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPaper(painter);
    // Only the first line shrinks to the margin; the second is drawn at 44 pixels however long it
    // is.
    paintMargin(painter, first, fitted(cjkFont(88, QFont::Normal, Fonts::AnyJapanese), first),
                second, cjkFont(44, QFont::Normal, Fonts::AnyJapanese));
    painter.restore();
}

// Leaves its font and pen set on the painter, so a caller that needs its own back must save and
// restore, as paintStrokes does. The index must be that of an existing stroke.
void ClipScene::paintNumber(QPainter &painter, qsizetype stroke) const
{
    const NumberPlacer::Placement &number = m_numbers[stroke];
    painter.setFont(m_numberFont);
    painter.setPen(kActive);
    painter.drawText(number.baseline, number.text);
}

QImage ClipScene::frame(int frame) const
{
    // The inner block ends this painter before the picture is copied below.
    if (m_background.isNull()) {
        m_background = QImage(kFrameSize, QImage::Format_RGB32);
        QPainter painter(&m_background);
        paintBackground(painter);
    }
    // A deep copy, so that strokes drawn for one frame never reach the stored background.
    QImage image = m_background.copy();
    QPainter painter(&image);
    paintStrokes(painter, frame);
    return image;
}

// Sets a pen but no brush: the painter should come without one, or the curves are filled. An empty
// range paints nothing.
void ClipScene::paintDone(QPainter &painter, qsizetype from, qsizetype to) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(strokePen(kDone));
    for (qsizetype i = from; i < to; ++i)
        painter.drawPath(m_strokes[i].path());
    painter.restore();
}

qsizetype ClipScene::finished(int frame) const
{
    // Counts the unbroken run from the first stroke, so the result is also the index of the stroke
    // under way, if there is one.
    qsizetype n = 0;
    while (n < m_strokes.size() && m_timeline.finished(n, frame))
        ++n;
    return n;
}

QRectF ClipScene::changed(int from, int to) const
{
    // The pen's half width, and a pixel for the edge's antialiasing.
    constexpr double kPad = kPenWidth / 2 + 2;
    // The digits' box is their ink: their antialiased edge lies just outside it.
    constexpr double kNumberPad = 3;
    QRectF area;
    for (qsizetype i = 0; i < m_strokes.size(); ++i) {
        const StrokeTrace &stroke = m_strokes[i];
        // Puts a stroke's state on one scale: -1 before it starts, its drawn length while it
        // grows, infinity once finished. A stroke started but still at length 0 thus differs from
        // one not started, and its number and pen tip count as changed. Two finished states
        // compare equal and are skipped.
        const auto drawn = [&](int frame) {
            if (!m_timeline.started(i, frame))
                return -1.0;
            if (m_timeline.finished(i, frame))
                return std::numeric_limits<double>::infinity();
            return m_timeline.progress(i, frame) * stroke.length();
        };
        const double before = drawn(from);
        const double after = drawn(to);
        if (before == after)
            continue;
        // A number shows from its stroke's start on, so it changes only when exactly one of the
        // two frames comes before that start.
        if (before < 0 || after < 0)
            area |= m_numbers[i].box.adjusted(-kNumberPad, -kNumberPad, kNumberPad, kNumberPad);
        // A stroke that grows changes only along its new part; one that finishes, or goes back,
        // changes colour all along.
        const QRectF line = before < after && std::isfinite(after)
                                ? stroke.bounds(std::max(before, 0.0), after)
                                : stroke.path().boundingRect();
        // Going from not started to 50 pixels drawn takes the bounds of 0 to 50, widened by 14 on
        // each side. If no stroke changed, the area returned is empty.
        area |= line.adjusted(-kPad, -kPad, kPad, kPad);
    }
    return area;
}

void ClipScene::paintStrokes(QPainter &painter, int frame, qsizetype from) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qsizetype done = finished(frame);
    // The min covers a `from` beyond the finished strokes: with from 5 and done 3 the range is 3
    // to 3, and nothing is painted.
    paintDone(painter, std::min(from, done), done);
    if (done < m_strokes.size() && m_timeline.started(done, frame)) {
        const StrokeTrace &stroke = m_strokes[done];
        // The pen's round tip marks where the stroke begins, even before it moves.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kActive);
        painter.drawEllipse(stroke.start(), kPenWidth / 2, kPenWidth / 2);
        // The tip needs a brush and no pen, the line a pen and no brush; a brush left on would
        // fill the curve.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(strokePen(kActive));
        // At progress 0.25 a stroke 200 pixels long shows its first 50.
        painter.drawPath(stroke.leading(m_timeline.progress(done, frame) * stroke.length()));
    }
    // Starts at 0 whatever `from` is, and comes last, because strokes painted above may have
    // covered earlier numbers. It stops at the first stroke not yet started.
    for (qsizetype i = 0; i < m_strokes.size() && m_timeline.started(i, frame); ++i)
        paintNumber(painter, i);
    painter.restore();
}
