#include "practicepicture.h"

#include "clipscene.h"
#include "japanesefonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

const QColor PracticePicture::kInk(0x1F, 0x3A, 0x93);
const QColor PracticePicture::kRefused(176, 176, 176);
const QColor PracticePicture::kRefusedFaded(222, 222, 222);
const QColor PracticePicture::kHintRed(ClipScene::kActiveInk);
const QColor PracticePicture::kHintPale(0xF2, 0xB8, 0xB5);

namespace {

const QColor kText(64, 64, 64);
constexpr double kTextPixels = 26;
constexpr double kLineHeight = 1.35;
// Wider than the pen and ringed in white, so that it shows where the stroke starts even over the
// model's red line and a refused try.
constexpr double kStartDotRadius = ClipScene::kPenWidth * 0.7;
constexpr double kStartRing = 4;

QPen Pen(const QColor &color)
{
    return QPen(color, ClipScene::kPenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The teachers' flower circle: a spiral of two turns inside a ring of petals.
void PaintFlower(QPainter &painter, const QRectF &area)
{
    const QPointF centre = area.center();
    const double radius = std::min(area.width(), area.height()) / 2 - 6;
    QPainterPath petals;
    constexpr int kPetals = 7;
    constexpr int kSteps = 280;
    for (int i = 0; i <= kSteps; ++i) {
        const double a = 2 * std::numbers::pi * i / kSteps - std::numbers::pi / 2;
        const double r = radius * (0.82 + 0.18 * std::abs(std::sin(kPetals * a / 2)));
        const QPointF p = centre + QPointF(std::cos(a), std::sin(a)) * r;
        i == 0 ? petals.moveTo(p) : petals.lineTo(p);
    }
    QPainterPath spiral;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double a = 4 * std::numbers::pi * t - std::numbers::pi / 2;
        const double r = radius * (0.12 + 0.55 * t);
        const QPointF p = centre + QPointF(std::cos(a), std::sin(a)) * r;
        i == 0 ? spiral.moveTo(p) : spiral.lineTo(p);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(PracticePicture::kHintRed, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(petals);
    painter.drawPath(spiral);
}

// The due stroke's number, smaller than a finished one's, in the middle of the same place.
void PaintSmallNumber(QPainter &painter, const ClipScene &scene, qsizetype stroke)
{
    const QPointF centre = scene.numbers()[stroke].box.center();
    painter.save();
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
    const double right = std::min(margin.right(), double(ClipScene::kShownWidth) - 4);
    return QRectF(QPointF(margin.left(), margin.top() + 216), QPointF(right, margin.top() + 380));
}

QRectF PracticePicture::FlowerArea()
{
    const QRectF text = TextArea();
    return QRectF(text.left(), text.bottom() + 20, text.width(), text.width());
}

QFont PracticePicture::TextFont(const QString &text)
{
    QFont font = WithJapaneseFallbacks(QStringLiteral("Noto Sans CJK JP"));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(QFont::Bold);
    // A phrase too wide for the column makes the whole text smaller, never cut.
    for (double pixels = kTextPixels; pixels >= 12; pixels -= 2) {
        font.setPixelSize(int(pixels));
        const QFontMetricsF metrics(font);
        bool fits = true;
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
        if (!lines.isEmpty() &&
            metrics.horizontalAdvance(lines.last() + u' ' + unit) <= TextArea().width())
            lines.last() += u' ' + unit;
        else
            lines.append(unit);
    }
    return lines;
}

QImage PracticePicture::Layer(const Content &content, qreal devicePixelRatio)
{
    const QSize logical = ClipScene::kFrameSize / 2;
    QImage layer(logical * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatio);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(0.5, 0.5);
    Paint(painter, content);
    return layer;
}

void PracticePicture::Paint(QPainter &painter, const Content &content)
{
    if (const ClipScene *scene = content.scene) {
        const QList<StrokeTrace> &strokes = scene->strokes();
        if (content.sheet)
            painter.drawImage(QRectF(QPointF(0, 0), ClipScene::kFrameSize), *content.sheet);
        const qsizetype done = content.complete ? strokes.size() : content.done;
        const bool hinting = content.hint != Hint::None && done < strokes.size();
        if (hinting && content.hint == Hint::Pale) {
            painter.setPen(Pen(kHintPale));
            painter.drawPath(strokes[done].path());
        }
        painter.setPen(Pen(QColor(ClipScene::kDoneInk)));
        for (qsizetype i = 0; i < done; ++i)
            painter.drawPath(strokes[i].path());
        if (!content.refused.isEmpty()) {
            painter.setPen(Pen(content.refusedFaded ? kRefusedFaded : kRefused));
            painter.drawPolyline(content.refused);
        }
        // The model that has run lies over every try along its path, or it would be hidden.
        if (hinting && content.hint == Hint::Red) {
            painter.setPen(Pen(kHintRed));
            painter.drawPath(strokes[done].path());
        }
        if (content.start && done < strokes.size()) {
            painter.setPen(QPen(Qt::white, kStartRing));
            painter.setBrush(kHintRed);
            painter.drawEllipse(*content.start, kStartDotRadius, kStartDotRadius);
            painter.setBrush(Qt::NoBrush);
        }
        for (qsizetype i = 0; i < done; ++i)
            scene->paintNumber(painter, i);
        if (done < strokes.size())
            PaintSmallNumber(painter, *scene, done);
        if (content.complete)
            PaintFlower(painter, FlowerArea());
    }
    if (content.text.isEmpty())
        return;
    const QFont font = TextFont(content.text);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(kText);
    const QRectF area = TextArea();
    double baseline = area.top() + metrics.ascent();
    for (const QString &line : Lines(content.text, font)) {
        const double width = metrics.horizontalAdvance(line);
        painter.drawText(QPointF(area.center().x() - width / 2, baseline), line);
        baseline += metrics.height() * kLineHeight;
    }
}
