/*
 * Composes the practice's pictures from a Content and keeps nothing between calls. Layer() makes a
 * transparent image at device pixels and lets Paint() fill it; Sheet() does the same for a
 * background drawn by its caller. All drawing is in frame pixels under a scale of one half, which
 * brings it to the panel's size. Paint() works from the bottom up, so the order of its steps
 * decides what covers what: sheet, strokes, tries, hints, numbers, marks, text. TextFont() and
 * Lines() measure against the same TextArea(), so the size chosen there is the one that wraps as
 * expected.
 */
#include "practicepicture.h"

#include "clipscene.h"
#include "japanesefonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

const QColor PracticePicture::kInk(0x1F, 0x3A, 0x93);
const QColor PracticePicture::kRefused(176, 176, 176);
const QColor PracticePicture::kRefusedFaded(222, 222, 222);
const QColor PracticePicture::kHintRed(ClipScene::kActiveInk);
const QColor PracticePicture::kHintPale(0xF2, 0xB8, 0xB5);

namespace {

const QColor kText(64, 64, 64);
// In frame pixels, so 13 on the panel.
constexpr double kTextPixels = 26;
constexpr double kLineHeight = 1.35;
// How far a glyph's ink may reach out of the text's column, in frame pixels.
constexpr double kTextBleed = 8;
// Wider than the pen and ringed in white, so that it shows where the stroke starts even over the
// model's red line and a refused try.
constexpr double kStartDotRadius = ClipScene::kPenWidth * 0.7;
// The pen is centred on the circle's edge, so half of the ring lies outside kStartDotRadius.
constexpr double kStartRing = 4;

QPen Pen(const QColor &color)
{
    // The round cap also gives a line of a single point its visible dot.
    return QPen(color, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The teachers' flower circle: a spiral of two turns inside a ring of petals.
void PaintFlower(QPainter &painter, const QRectF &area)
{
    const QPointF centre = area.center();
    // The 6 pixels leave room for half of the 7-pixel pen: an area 100 wide gives a radius of 44,
    // with ink out to 47.5.
    const double radius = std::min(area.width(), area.height()) / 2 - 6;
    QPainterPath petals;
    constexpr int kPetals = 7;
    constexpr int kSteps = 280;
    // The last step, at i equal to kSteps, comes back to the first point and closes the ring.
    for (int i = 0; i <= kSteps; ++i) {
        const double a = 2 * std::numbers::pi * i / kSteps - std::numbers::pi / 2;
        // The absolute sine of kPetals * a / 2 rises and falls once per petal, seven times in a
        // full turn, so the outline swings between 0.82 and 1 of the radius.
        const double r = radius * (0.82 + 0.18 * std::abs(std::sin(kPetals * a / 2)));
        const QPointF p = centre + QPointF(std::cos(a), std::sin(a)) * r;
        i == 0 ? petals.moveTo(p) : petals.lineTo(p);
    }
    QPainterPath spiral;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double a = 4 * std::numbers::pi * t - std::numbers::pi / 2;
        // Grows from 0.12 to 0.67 of the radius over the two turns, and so stays inside the
        // petals' innermost 0.82.
        const double r = radius * (0.12 + 0.55 * t);
        const QPointF p = centre + QPointF(std::cos(a), std::sin(a)) * r;
        i == 0 ? spiral.moveTo(p) : spiral.lineTo(p);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(PracticePicture::kHintRed, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(petals);
    painter.drawPath(spiral);
}

// A teacher's plain circle: the kana is written, with help.
void PaintCircle(QPainter &painter, const QRectF &area)
{
    const double radius = std::min(area.width(), area.height()) / 2 - 10;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(PracticePicture::kHintRed, 7));
    painter.drawEllipse(area.center(), radius, radius);
}

// The model small in its own box, in the clips' colours, scaled as a whole with its pen.
void PaintComparison(QPainter &painter, const ClipScene &scene, const QRectF &area)
{
    const QRectF box = ClipScene::kBox;
    painter.save();
    // Painter transforms act on a point in the reverse of the order they are called: the box's
    // corner goes to the origin, the box is scaled, then it is moved to the area.
    painter.translate(area.topLeft());
    painter.scale(area.width() / box.width(), area.height() / box.height());
    painter.translate(-box.topLeft());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ClipScene::colour(ClipScene::Colour::Border), 6));
    painter.drawRect(box);
    painter.setPen(Pen(ClipScene::colour(ClipScene::Colour::Done)));
    for (const StrokeTrace &stroke : scene.strokes())
        painter.drawPath(stroke.path());
    painter.restore();
}

// The due stroke's number, smaller than a finished one's, in the middle of the same place.
void PaintSmallNumber(QPainter &painter, const ClipScene &scene, qsizetype stroke)
{
    const QPointF centre = scene.numbers()[stroke].box.center();
    painter.save();
    // Moving the centre to the origin and back makes the scaling shrink the number about its own
    // middle; scaling alone would also pull it towards the frame's corner.
    painter.translate(centre);
    painter.scale(0.7, 0.7);
    painter.translate(-centre);
    scene.paintNumber(painter, stroke);
    painter.restore();
}

} // namespace

QRectF PracticePicture::TextArea()
{
    const QRectF margin = ClipScene::kMargin;
    // The margin may reach past the part of the frame that is shown, so the column ends 4 pixels
    // before that edge at the latest.
    const double right = std::min(margin.right(), double(ClipScene::kShownWidth) - 4);
    return QRectF(QPointF(margin.left(), margin.top() + 216), QPointF(right, margin.top() + 380));
}

QRectF PracticePicture::FlowerArea()
{
    const QRectF text = TextArea();
    // A square as wide as the text's column, starting 20 pixels below it, so the mark never lies
    // over text that keeps to its area.
    return QRectF(text.left(), text.bottom() + 20, text.width(), text.width());
}

QRectF PracticePicture::ComparisonArea(const QRectF &written)
{
    const QRectF box = ClipScene::kBox;
    // Leaves 16 pixels free on both sides, between the frame's edge and the box.
    const double side = box.left() - 32;
    // Level with the middle of what was written, but kept within the box's height: with a box from
    // 40 to 640 and a side of 200, writing centred at 100 asks for a top of 0 and gets 40. The
    // clamp needs a side no longer than the box is high.
    const double top = std::clamp(written.center().y() - side / 2, box.top(), box.bottom() - side);
    return QRectF(16, top, side, side);
}

QFont PracticePicture::TextFont(const QString &text)
{
    QFont font = WithJapaneseFallbacks(QStringLiteral("Noto Sans CJK JP"));
    // The text is measured at one scale and painted at another; without hinting its widths stay in
    // proportion, so a line that fits here also fits on the panel.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(QFont::Bold);
    // A phrase too wide for the column makes the whole text smaller, never cut.
    for (double pixels = kTextPixels; pixels >= 12; pixels -= 2) {
        font.setPixelSize(int(pixels));
        const QFontMetricsF metrics(font);
        bool fits = true;
        // Lines() breaks only at spaces, so each unit has to fit the width by itself. The height
        // is a separate test: with a font height of 38, three lines take 153.9 of the 164 pixels
        // and four would take 205.2. If no size passes, the smallest tried, 12, stands.
        for (const QString &unit : text.split(u' '))
            fits = fits && metrics.horizontalAdvance(unit) <= TextArea().width();
        const qsizetype lines = Lines(text, font).size();
        if (fits && lines * metrics.height() * kLineHeight <= TextArea().height())
            break;
    }
    return font;
}

QStringList PracticePicture::Lines(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    for (const QString &unit : text.split(u' ', Qt::SkipEmptyParts)) {
        // Fills each line as far as it goes before opening the next. A unit wider than the column
        // gets a line to itself and is not split.
        if (!lines.isEmpty() &&
            metrics.horizontalAdvance(lines.last() + u' ' + unit) <= TextArea().width())
            lines.last() += u' ' + unit;
        else
            lines.append(unit);
    }
    return lines;
}

PracticePicture::Piece PracticePicture::Layer(const Content &content, qreal devicePixelRatio)
{
    if (!content.scene && content.text.isEmpty())
        return {};
    // In device pixels, from a whole one: the text falls on the pixels as it would on the panel.
    const QRect pixels =
        content.scene
            ? QRect(QPoint(0, 0), ClipScene::kFrameSize / 2 * devicePixelRatio)
            : QTransform::fromScale(devicePixelRatio / 2, devicePixelRatio / 2)
                  .mapRect(TextArea().adjusted(-kTextBleed, -kTextBleed, kTextBleed, kTextBleed))
                  .toAlignedRect();
    Piece piece{QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied),
                QPointF(pixels.topLeft()) / devicePixelRatio};
    piece.image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds undefined pixels, and what lies under the layer must show through
    // wherever nothing is painted.
    piece.image.fill(Qt::transparent);
    QPainter painter(&piece.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A frame point is first halved to panel pixels, then shifted by the piece's own position, so
    // Paint() needs to know nothing of where the piece lies.
    painter.translate(-piece.at);
    painter.scale(0.5, 0.5);
    Paint(painter, content);
    return piece;
}

QImage PracticePicture::Sheet(const std::function<void(QPainter &)> &paint, qreal devicePixelRatio)
{
    // The pixels start undefined and are not filled here, so the function passed in has to cover
    // the whole frame.
    QImage sheet(ClipScene::kFrameSize / 2 * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&sheet);
    painter.scale(0.5, 0.5);
    paint(painter);
    return sheet;
}

void PracticePicture::Paint(QPainter &painter, const Content &content)
{
    if (const ClipScene *scene = content.scene) {
        const QList<StrokeTrace> &strokes = scene->strokes();
        // The sheet was made at half the frame's size; stretched to the full frame under the
        // painter's half scale it returns to its own pixels.
        if (content.sheet)
            painter.drawImage(QRectF(QPointF(0, 0), ClipScene::kFrameSize), *content.sheet);
        // Once complete, done equals the number of strokes, which switches off every step below
        // that would index a due stroke.
        const qsizetype done = content.complete ? strokes.size() : content.done;
        const bool hinting = content.hint != Hint::None && done < strokes.size();
        const QPainterPath hint =
            hinting ? content.learner.map(strokes[done].path()) : QPainterPath();
        // The pale model goes beneath the finished strokes and the refused try, unlike the red
        // one.
        if (hinting && content.hint == Hint::Pale) {
            painter.setPen(Pen(kHintPale));
            painter.drawPath(hint);
        }
        painter.setPen(Pen(QColor(ClipScene::kDoneInk)));
        if (content.fromMemory) {
            // A polyline of one point draws nothing, so an accepted tap is drawn as a point.
            for (const QPolygonF &line : content.written)
                line.size() == 1 ? painter.drawPoint(line.first()) : painter.drawPolyline(line);
        } else {
            for (qsizetype i = 0; i < done; ++i)
                painter.drawPath(strokes[i].path());
        }
        if (!content.refused.isEmpty()) {
            painter.setPen(Pen(content.refusedFaded ? kRefusedFaded : kRefused));
            painter.drawPolyline(content.refused);
        }
        // The model that has run lies over every try along its path, or it would be hidden.
        if (hinting && content.hint == Hint::Red) {
            painter.setPen(Pen(kHintRed));
            painter.drawPath(hint);
        }
        // The start arrives already mapped to the learner's frame, so it is not mapped again here.
        if (content.start && done < strokes.size()) {
            painter.setPen(QPen(Qt::white, kStartRing));
            painter.setBrush(kHintRed);
            painter.drawEllipse(*content.start, kStartDotRadius, kStartDotRadius);
            // The brush would otherwise stay red and fill whatever is painted next.
            painter.setBrush(Qt::NoBrush);
        }
        // From memory the numbers stay away, as their places and the due one would give the kana's
        // strokes away.
        if (!content.fromMemory) {
            for (qsizetype i = 0; i < done; ++i)
                scene->paintNumber(painter, i);
            if (done < strokes.size())
                PaintSmallNumber(painter, *scene, done);
        }
        if (content.complete && content.helped)
            PaintCircle(painter, FlowerArea());
        else if (content.complete)
            PaintFlower(painter, FlowerArea());
        if (content.complete && content.fromMemory) {
            // A null rectangle adds nothing to a union, so the frame's origin is not drawn into
            // the bounds.
            QRectF written;
            for (const QPolygonF &line : content.written)
                written |= line.boundingRect();
            PaintComparison(painter, *scene, ComparisonArea(written));
        }
    }
    if (content.text.isEmpty())
        return;
    const QFont font = TextFont(content.text);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(kText);
    const QRectF area = TextArea();
    // drawText() takes the baseline, not the top, so the ascent brings the first line's upper edge
    // to the area's top.
    double baseline = area.top() + metrics.ascent();
    for (const QString &line : Lines(content.text, font)) {
        const double width = metrics.horizontalAdvance(line);
        painter.drawText(QPointF(area.center().x() - width / 2, baseline), line);
        baseline += metrics.height() * kLineHeight;
    }
}
