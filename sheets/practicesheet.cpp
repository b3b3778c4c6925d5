#include "practicesheet.h"

#include "clipscene.h"
#include "exception.h"
#include "kanatable.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <iterator>

namespace {

constexpr double Mm(double mm)
{
    return mm * 10;
}

// Every mark a child must see is black, red or a grey a 50 % threshold keeps: what fades is
// the pattern. The tracing copies: solid, dashed, dotted.
const QColor kTracing(90, 90, 90);
const KanaPainter::Line kTracingLines[] = {KanaPainter::Line::Solid, KanaPainter::Line::Dashed,
                                           KanaPainter::Line::Dotted};
// The earlier strokes of a step: thin lines beside the new stroke's solid black.
const QColor kEarlier(80, 80, 80);
const QColor kText(0x1E, 0x1E, 0x1E);
const QColor kFaint(100, 100, 100);

constexpr double kBoxLine = Mm(0.25);
constexpr double kStepBoxLine = kBoxLine * 0.8;
constexpr double kWriteLine = Mm(0.3);
// Numbers on paper, against the clip's: a model of 21 mm has digits of about 2 mm, and so has a
// step's square of half its size.
constexpr double kModelNumberScale = 1.6;
constexpr double kStepNumberScale = 3;
// Between the stroke count and the reading.
constexpr double kLabelGap = Mm(3);

// Text at a baseline; a blank is a line to write on.
struct Field
{
    QString text;
    double blank = 0; // the line's length, when there is no text
};

double FieldWidth(const QList<Field> &parts, const QFontMetricsF &metrics)
{
    double width = 0;
    for (const Field &part : parts)
        width += part.text.isEmpty() ? part.blank : metrics.horizontalAdvance(part.text);
    return width;
}

void PaintField(QPainter &painter, const QList<Field> &parts, QPointF at)
{
    const QFontMetricsF metrics(painter.font());
    for (const Field &part : parts) {
        if (part.text.isEmpty()) {
            painter.save();
            painter.setPen(QPen(kText, kWriteLine));
            const double y = at.y() + metrics.descent() * 0.6;
            painter.drawLine(QPointF(at.x() + Mm(0.5), y),
                             QPointF(at.x() + part.blank - Mm(0.5), y));
            painter.restore();
            at.rx() += part.blank;
        } else {
            painter.drawText(at, part.text);
            at.rx() += metrics.horizontalAdvance(part.text);
        }
    }
}

} // namespace

PracticeSheet::PracticeSheet(const QList<int> &clipNumbers, const SheetOptions &options)
    : m_clipNumbers(clipNumbers), m_options(options), m_layout(takeDrawings(), options),
      m_headingFont(ClipScene::sceneFont(Mm(6.5), QFont::Bold)),
      m_fieldFont(ClipScene::sceneFont(Mm(4.5), QFont::Normal)),
      m_labelFont(ClipScene::sceneFont(Mm(3.4), QFont::Normal)),
      m_footerFont(ClipScene::sceneFont(Mm(2.5), QFont::Normal))
{
}

QList<int> PracticeSheet::takeDrawings()
{
    using Shown = PaperNumberPlacer::Shown;
    const KanaPainter::Numbers model{kModelNumberScale, m_options.squareMm, kBoxLine / 10,
                                     Shown::Everything};
    const KanaPainter::Numbers steps{kStepNumberScale,
                                     SheetLayout::stepSide(Mm(m_options.squareMm)) / 10,
                                     kStepBoxLine / 10, Shown::UpToItsOwn};
    // A long list repeats its kana: each is drawn once.
    QHash<int, qsizetype> drawn;
    QList<int> strokeCounts;
    for (int clipNumber : m_clipNumbers) {
        auto at = drawn.constFind(clipNumber);
        if (at == drawn.constEnd()) {
            at = drawn.insert(clipNumber, m_drawings.size());
            m_drawings.append(
                {KanaPainter::forClip(clipNumber, model), KanaPainter::forClip(clipNumber, steps)});
        }
        m_drawingOf.append(*at);
        strokeCounts.append(int(m_drawings[*at].model.strokeCount()));
    }
    return strokeCounts;
}

const PracticeSheet::Drawing &PracticeSheet::drawingOf(const SheetLayout::Kana &kana) const
{
    return m_drawings[m_drawingOf[kana.index]];
}

QString PracticeSheet::heading() const
{
    // First-grade books write it in hiragana, whichever script is practised.
    QString script = QString::fromUtf16(Edition().scriptName);
    for (QChar &c : script) {
        if (c >= QChar(u'ァ') && c <= QChar(u'ヶ'))
            c = QChar(c.unicode() - (u'ァ' - u'ぁ'));
    }
    return script + QStringLiteral("の れんしゅう");
}

void PracticeSheet::print(QPagedPaintDevice &device) const
{
    device.setPageLayout(
        QPageLayout(QPageSize(m_options.paper), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        throw Exception(QStringLiteral("the page cannot be painted"));
    painter.setRenderHint(QPainter::Antialiasing);
    // Our units are tenths of a millimetre.
    painter.scale(device.logicalDpiX() / 254.0, device.logicalDpiY() / 254.0);
    for (qsizetype page = 0; page < pageCount(); ++page) {
        if (page > 0 && !device.newPage())
            throw Exception(QStringLiteral("page %1 cannot be started").arg(page + 1));
        paintPage(painter, page);
    }
    if (!painter.end())
        throw Exception(QStringLiteral("the pages cannot be finished"));
}

void PracticeSheet::paintPage(QPainter &painter, qsizetype page) const
{
    paintHeading(painter);
    for (const SheetLayout::Kana &kana : m_layout.pages()[page])
        paintKana(painter, kana);
    paintFooter(painter, page);
}

void PracticeSheet::paintHeading(QPainter &painter) const
{
    const QRectF area = m_layout.headingArea();
    painter.setPen(kText);
    painter.setFont(m_headingFont);
    const double headingBaseline = area.top() + Mm(8);
    painter.drawText(QPointF(area.left(), headingBaseline), heading());

    // Each blank at least 12 mm, and room for a child's name.
    painter.setFont(m_fieldFont);
    const QFontMetricsF metrics(m_fieldFont);
    const QList<Field> date{{{}, Mm(14)}, {QStringLiteral("がつ")},
                            {{}, Mm(14)}, {QStringLiteral("にち（")},
                            {{}, Mm(12)}, {QStringLiteral("）")}};
    PaintField(painter, date, QPointF(area.right() - FieldWidth(date, metrics), headingBaseline));

    const double fieldsBaseline = area.top() + Mm(21);
    const QList<Field> group{
        {{}, Mm(12)}, {QStringLiteral("ねん")}, {{}, Mm(12)}, {QStringLiteral("くみ")}};
    PaintField(painter, group, QPointF(area.left(), fieldsBaseline));
    // The name's line takes what the paper leaves, up to a long name's room.
    const QString nameText = QStringLiteral("なまえ");
    const double nameRoom = area.width() - FieldWidth(group, metrics) - Mm(8);
    const QList<Field> name{
        {nameText}, {{}, std::min(Mm(110), nameRoom - metrics.horizontalAdvance(nameText))}};
    PaintField(painter, name, QPointF(area.right() - FieldWidth(name, metrics), fieldsBaseline));
}

void PracticeSheet::paintFooter(QPainter &painter, qsizetype page) const
{
    const QRectF area = m_layout.footerArea();
    painter.setFont(m_footerFont);
    painter.setPen(kFaint);
    const QFontMetricsF metrics(m_footerFont);
    const double baseline = area.bottom() - metrics.descent();
    // The pictures are derived from KanjiVG's data: its licence asks for the credit.
    // Each character on its own: shaped in a Latin run, the font's digits become glyphs that
    // Qt's PDF writer cannot map back to text.
    const QString credit = QStringLiteral("Strokes: KanjiVG (CC BY-SA 3.0) · sumiro-sheet");
    QPointF at(area.left(), baseline);
    for (const QChar c : credit) {
        painter.drawText(at, QString(c));
        at.rx() += metrics.horizontalAdvance(c);
    }
    const QString number = QStringLiteral("%1 / %2").arg(page + 1).arg(pageCount());
    painter.drawText(QPointF(area.right() - metrics.horizontalAdvance(number), baseline), number);
}

void PracticeSheet::paintKana(QPainter &painter, const SheetLayout::Kana &kana) const
{
    const Drawing &drawing = drawingOf(kana);
    const KanaPainter &k = drawing.model;
    const qsizetype strokes = k.strokeCount();
    const QColor number = ClipScene::colour(ClipScene::Colour::Active);

    KanaPainter::paintBox(painter, kana.model, kBoxLine);
    k.paintStrokes(painter, kana.model, 0, strokes, kText);
    for (qsizetype i = 0; i < strokes; ++i)
        k.paintNumber(painter, kana.model, i, number);
    paintLabel(painter, kana);

    for (qsizetype i = 0; i < kana.steps.size(); ++i) {
        const QRectF &step = kana.steps[i];
        KanaPainter::paintBox(painter, step, kStepBoxLine);
        k.paintStrokes(painter, step, 0, i, kEarlier, KanaPainter::Line::Thin);
        k.paintStrokes(painter, step, i, i + 1, kText);
        drawing.steps.paintNumber(painter, step, i, number);
    }

    for (qsizetype t = 0; t < kana.tracing.size(); ++t) {
        const int stage = int(t % std::size(kTracingLines));
        KanaPainter::paintBox(painter, kana.tracing[t], kBoxLine);
        k.paintStrokes(painter, kana.tracing[t], 0, strokes, kTracing, kTracingLines[stage]);
        if (stage == 0)
            k.paintStarts(painter, kana.tracing[t], kText);
    }
    for (const QRectF &empty : kana.empty)
        KanaPainter::paintBox(painter, empty, kBoxLine);
}

void PracticeSheet::paintLabel(QPainter &painter, const SheetLayout::Kana &kana) const
{
    // The kana in text too, so that a search of the document finds its row.
    const int clipNumber = m_clipNumbers[kana.index];
    const QString count = QString(QChar(KanaRowOf(clipNumber).kana)) + QChar(u'\u3000') +
                          QStringLiteral("%1かく").arg(drawingOf(kana).model.strokeCount());
    const QString reading =
        m_options.romaji ? QString::fromLatin1(KanaRowOf(clipNumber).reading) : QString();
    painter.setFont(m_labelFont);
    painter.setPen(kFaint);
    const QFontMetricsF metrics(m_labelFont);
    const QRectF &band = kana.label;
    if (!m_layout.vertical()) {
        const double baseline = band.top() + metrics.ascent();
        painter.drawText(QPointF(band.left(), baseline), count);
        if (!reading.isEmpty())
            painter.drawText(
                QPointF(band.left() + metrics.horizontalAdvance(count) + kLabelGap, baseline),
                reading);
        return;
    }
    // Written downwards beside the column, as kokugo notebooks set it; the reading in Latin
    // letters lies on its side, as in vertical Japanese text.
    double y = band.top();
    for (const QChar c : count) {
        const QString s(c);
        y += metrics.ascent();
        painter.drawText(QPointF(band.center().x() - metrics.horizontalAdvance(s) / 2, y), s);
        y += metrics.descent();
    }
    if (!reading.isEmpty()) {
        painter.save();
        painter.translate(band.center().x() - metrics.ascent() / 2 + metrics.descent() / 2,
                          y + Mm(1));
        painter.rotate(90);
        painter.drawText(QPointF(0, 0), reading);
        painter.restore();
    }
}
