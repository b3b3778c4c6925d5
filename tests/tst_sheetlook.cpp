// The sheet's look on paper: its PDF read back with poppler's tools, rendered and thresholded as
// a black-and-white copier does; its stroke numbers read back as text and as ink; its squares on
// each paper. Built once per edition, over the edition's own kana.
#include "clipscene.h"
#include "kanatable.h"
#include "practicesheet.h"
#include "sheetlayout.h"
#include "strokedata.h"
#include "support/edition.h"
#include "support/pdfpages.h"
#include "support/testmain.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// At this resolution a tenth of a millimetre is 300 / 254, about 1.18 pixels, so a 21 mm square is
// about 248 pixels wide.
constexpr int kDpi = 300;
// A copier's text mode: a pixel lighter than the threshold's share of white comes out white.
constexpr int kThreshold50 = 127;
// 60 % of 255. The higher threshold turns fewer pixels white, so what it loses can't exceed what
// the 50 % one loses.
constexpr int kThreshold60 = 153;
// Paper's white as a scanner sees it: lighter pixels are no mark at all.
constexpr int kWhite = 250;

// Clip numbers run from 1 to RSMaxNum inclusive, while a layout's Kana::index counts from 0 into
// the list that was laid out, so a clip is reached as clips[index], not as the index itself.
QList<int> AllKana()
{
    QList<int> clips;
    for (int n = 1; n <= RSMaxNum; ++n)
        clips.append(n);
    return clips;
}

// The counts keep the order of clips, so that one index serves both lists.
QList<int> StrokeCounts(const QList<int> &clips)
{
    QList<int> counts;
    for (int clip : clips)
        counts.append(int(StrokeData::Of(clip).size()));
    return counts;
}

// The file lies in the caller's directory, which must outlive every read of it. The writer is
// destroyed on return, which finishes the PDF before a tool opens it. The name is fixed, so a
// second call with the same directory overwrites the first sheet.
QString WritePdf(const QList<int> &clips, const SheetOptions &options, const QTemporaryDir &dir)
{
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QPdfWriter writer(pdf);
    PracticeSheet(clips, options).print(writer);
    return pdf;
}

// Page page (from 1) at dpi, in grey or in colour.
QImage RenderPage(const QString &pdf, int page, int dpi, bool grey)
{
    // The directory and the picture in it go when the function returns; the QImage has read the
    // file into memory by then.
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // With -singlefile pdftoppm adds no page number to the prefix, so the output's name is known
    // beforehand: page.pgm with -gray, page.ppm without.
    QStringList arguments{QStringLiteral("-r"),         QString::number(dpi), QStringLiteral("-f"),
                          QString::number(page),        QStringLiteral("-l"), QString::number(page),
                          QStringLiteral("-singlefile")};
    if (grey)
        arguments.append(QStringLiteral("-gray"));
    PdfPages::Run(QStringLiteral("pdftoppm"), arguments + QStringList{pdf, prefix});
    const QImage image(prefix + (grey ? u".pgm"_qs : u".ppm"_qs));
    // The grey format has one byte a pixel, which the scan-line loop of copierKeepsTheMarks relies
    // on. An image that failed to load stays null here, so callers test isNull() before they read
    // pixels.
    return image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
}

QPointF ToPixels(const QPointF &tenthsOfMm, int dpi)
{
    // An inch is 254 tenths of a millimetre: at 300 dpi, 210 tenths become 248.03 pixels.
    return tenthsOfMm * (dpi / 254.0);
}

// Where a point of the clip's frame lands in a square of the page, in pixels at dpi.
QPointF InSquare(const QPointF &framePoint, const QRectF &square, int dpi)
{
    // The ratio of the widths serves both axes, so the frame's box is taken to have the
    // proportions of the square.
    const double scale = square.width() / ClipScene::kBox.width();
    return ToPixels(square.topLeft() + (framePoint - ClipScene::kBox.topLeft()) * scale, dpi);
}

// The square's frame and its cross, widened: what is drawn there is neither stroke nor number.
bool OnFrameOrCross(const QPointF &pixel, const QRectF &square, int dpi)
{
    // The band is 0.3 mm to either side of a line, about 3.5 pixels at 300 dpi. Only the distance
    // to the six lines is measured, not whether the pixel is within the square, so a pixel outside
    // it but level with an edge or the cross counts too.
    const QRectF s(ToPixels(square.topLeft(), dpi), ToPixels(square.bottomRight(), dpi));
    const double band = 0.3 / 25.4 * dpi;
    const auto near = [band](double a, double b) { return std::abs(a - b) <= band; };
    return near(pixel.x(), s.left()) || near(pixel.x(), s.right()) || near(pixel.y(), s.top()) ||
           near(pixel.y(), s.bottom()) || near(pixel.x(), s.center().x()) ||
           near(pixel.y(), s.center().y());
}

struct Word
{
    QString text;
    QRectF box; // in points
};

// pdftotext -bbox: each page's words with their boxes.
QList<QList<Word>> WordsOf(const QString &pdf)
{
    // The dash sends the result to standard output instead of a file.
    const PdfPages::Output run =
        PdfPages::Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, u"-"_qs});
    QList<QList<Word>> pages;
    // One pattern matches both the start of a page and a word, so the matches come in document
    // order and a word belongs to the page opened last. A page without words still gets its empty
    // list, which keeps the index equal to the page number less one.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (const QRegularExpressionMatch &m : tag.globalMatch(QString::fromUtf8(run.out))) {
        if (m.captured(0) == u"<page ") {
            pages.append(QList<Word>());
            continue;
        }
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        if (!pages.isEmpty())
            pages.last().append({m.captured(5), QRectF(from, to)});
    }
    return pages;
}

// Both systems start at the top left corner with y growing downwards, so scaling is enough: 72
// points, an inch, become 254 tenths.
QRectF PointsToTenthsOfMm(const QRectF &points)
{
    const double scale = 254.0 / 72;
    return {points.topLeft() * scale, points.size() * scale};
}

// Red must exceed the stronger of the other two channels by more than 60: (200, 60, 50) passes
// with 140, a pale (255, 200, 200) fails with 55, and greys fail with 0.
bool IsRed(QRgb c)
{
    return qRed(c) - std::max(qGreen(c), qBlue(c)) > 60;
}

// Dark grey or black: no channel reaches 170 and they differ by less than 24. (120, 120, 120)
// passes; (180, 180, 180) is too light, and a red edge blended with white, such as (160, 100,
// 100), is too coloured.
bool IsDarkNeutral(QRgb c)
{
    const int most = std::max({qRed(c), qGreen(c), qBlue(c)});
    const int least = std::min({qRed(c), qGreen(c), qBlue(c)});
    return most < 170 && most - least < 24;
}

// Every square of a kana, the model first.
QList<QRectF> Squares(const SheetLayout::Kana &kana)
{
    // The order matters: squaresFillThePaper skips the model and the steps by position to reach
    // the tracing and empty squares.
    QList<QRectF> all{kana.model};
    all += kana.steps;
    all += kana.tracing;
    all += kana.empty;
    return all;
}

QString Mm(double tenths)
{
    return QString::number(tenths / 10, 'f', 1) + u" mm"_qs;
}

} // namespace

// Qt Test runs a slot once for each row of the _data slot of the same name. The slots share no
// state. Those that read a sheet make their own PDF in a temporary directory, while
// squaresFillThePaper checks the computed layout alone.
class TestSheetLook : public QObject
{
    Q_OBJECT

private slots:
    void copierKeepsTheMarks_data();
    void copierKeepsTheMarks();
    void numbersStandApart_data();
    void numbersStandApart();
    void squaresFillThePaper_data();
    void squaresFillThePaper();
    void pageIsThePapers_data();
    void pageIsThePapers();
    void eachRowNamesItsKana();
};

void TestSheetLook::copierKeepsTheMarks_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("fillPage");
    QTest::addRow("21 mm, all kana") << 21.0 << false << false;
    QTest::addRow("12 mm, all kana") << 12.0 << false << false;
    QTest::addRow("26 mm, vertical, all kana") << 26.0 << true << false;
    QTest::addRow("40 mm, a page of one kana") << 40.0 << false << true;
}

// Of all that is marked on the pages, the share a threshold turns white; and the tracing
// squares' strokes after a 50 % threshold, followed along their length.
void TestSheetLook::copierKeepsTheMarks()
{
    QFETCH(double, size);
    QFETCH(bool, vertical);
    QFETCH(bool, fillPage);
    SheetOptions options;
    options.squareMm = size;
    options.vertical = vertical;
    options.fillPage = fillPage;
    // The filled page is made of the last clip only. Its index in the layout is then 0, which is
    // why clips[kana.index] is used below to find the strokes.
    const QList<int> clips = fillPage ? QList<int>{RSMaxNum} : AllKana();
    QTemporaryDir dir;
    const QString pdf = WritePdf(clips, options, dir);
    // The layout is computed again from the counts and options that the PDF was printed with, and
    // tells where on each rendered page to look. Equal page counts are checked first, since pages
    // are then paired by index.
    const SheetLayout layout(StrokeCounts(clips), options);
    QCOMPARE(PdfPages::PageCount(pdf), layout.pages().size());

    qint64 marked = 0;
    qint64 lost50 = 0;
    qint64 lost60 = 0;
    // Both minima start at 1, so a place is recorded only when some stroke is kept less than
    // fully; otherwise the text stays empty.
    double leastKept = 1;
    QString leastWhere;
    double leastEarlier = 1;
    QString earlierWhere;
    for (qsizetype p = 0; p < layout.pages().size(); ++p) {
        const QImage page = RenderPage(pdf, int(p + 1), kDpi, true);
        QVERIFY(!page.isNull());
        for (int y = 0; y < page.height(); ++y) {
            const uchar *line = page.constScanLine(y);
            for (int x = 0; x < page.width(); ++x) {
                const int grey = line[x];
                // Each comparison adds 0 or 1. A grey of 200 counts as marked and as lost at both
                // thresholds, 140 as marked and lost at 50 % only, 90 as marked and kept, 253 not
                // at all.
                marked += grey <= kWhite;
                lost50 += grey <= kWhite && grey > kThreshold50;
                lost60 += grey <= kWhite && grey > kThreshold60;
            }
        }

        for (const SheetLayout::Kana &kana : layout.pages()[p]) {
            // The strokes are put into the coordinates of the clip's frame, which InSquare
            // expects.
            const QList<StrokeTrace> strokes =
                ClipScene::inFrame(StrokeData::Of(clips[kana.index]));
            // The earlier strokes of each step, thin, followed along their length away from the
            // frame and the cross.
            for (qsizetype k = 1; k < kana.steps.size(); ++k) {
                const QRectF &square = kana.steps[k];
                // A point counts as inked if a pixel up to 2 away in x and y is black, about 0.17
                // mm, so that rounding to whole pixels doesn't miss a thin line.
                const int reach = 2;
                // Step k, counted from 0, is searched for strokes 0 to k - 1: the third step for
                // the first two. The first step has no earlier stroke, so the loop over steps
                // starts at 1.
                for (qsizetype s = 0; s < k; ++s) {
                    int looked = 0;
                    int inked = 0;
                    for (double d = 0; d <= strokes[s].length(); d += 4) {
                        const QPoint at = InSquare(strokes[s].pointAt(d), square, kDpi).toPoint();
                        // Ink here could be the square's own lines, so the point counts neither as
                        // looked at nor as inked.
                        if (OnFrameOrCross(at, square, kDpi))
                            continue;
                        bool ink = false;
                        for (int dy = -reach; dy <= reach && !ink; ++dy) {
                            for (int dx = -reach; dx <= reach && !ink; ++dx) {
                                const QPoint px = at + QPoint(dx, dy);
                                ink = page.valid(px) && qGray(page.pixel(px)) <= kThreshold50;
                            }
                        }
                        ++looked;
                        inked += ink;
                    }
                    // A stroke whose points were all skipped counts as fully kept, which also
                    // avoids a division by zero.
                    const double kept = looked == 0 ? 1 : double(inked) / looked;
                    if (kept < leastEarlier) {
                        leastEarlier = kept;
                        earlierWhere = QStringLiteral("%1, step %2, stroke %3")
                                           .arg(QString(QChar(KanaRowOf(clips[kana.index]).kana)))
                                           .arg(k + 1)
                                           .arg(s + 1);
                    }
                }
            }

            // What the square itself shows, frame and cross, is read off an empty square.
            const QRectF &empty = kana.empty.first();
            for (qsizetype t = 0; t < kana.tracing.size(); ++t) {
                const QRectF &square = kana.tracing[t];
                // The shift from a place in the tracing square to the same place in the empty one,
                // in pixels. A shift is enough because both kinds have the same size, which
                // squaresFillThePaper checks.
                const QPointF toEmpty =
                    ToPixels(empty.topLeft(), kDpi) - ToPixels(square.topLeft(), kDpi);
                const auto black = [&](QPoint px) {
                    return page.valid(px) && qGray(page.pixel(px)) <= kThreshold50;
                };
                // Pixels on the page for one unit of the clip's frame.
                const double scale = square.width() / ClipScene::kBox.width() * kDpi / 254;
                // Ink under the pen's own footprint at each point along the stroke.
                const double radius = ClipScene::kPenWidth / 2 * scale;
                // Rounded up so that the window holds the whole disc; the test of dx and dy inside
                // the loop cuts off the corners.
                const int r = int(std::ceil(radius));
                // A quarter of a millimetre on paper, about 3 pixels, turned back into frame
                // units. Points are therefore equally dense on paper at every square size.
                const double every = 0.25 / 25.4 * kDpi / scale; // in frame pixels
                for (qsizetype s = 0; s < strokes.size(); ++s) {
                    int looked = 0;
                    int inked = 0;
                    for (double d = 0; d <= strokes[s].length(); d += every) {
                        const QPointF at = InSquare(strokes[s].pointAt(d), square, kDpi);
                        // More ink than the empty square has at the same place.
                        int more = 0;
                        for (int dy = -r; dy <= r; ++dy) {
                            for (int dx = -r; dx <= r; ++dx) {
                                if (dx * dx + dy * dy > radius * radius)
                                    continue;
                                const QPoint px = (at + QPointF(dx, dy)).toPoint();
                                // A pixel black in both squares adds nothing, so frame and cross
                                // cancel out and no point has to be skipped as in the steps. With
                                // 12 black pixels under the pen, 9 of them also black in the empty
                                // square, 3 are left.
                                more += int(black(px)) - int(black(px + toEmpty.toPoint()));
                            }
                        }
                        // One or two extra pixels are not taken as the stroke's ink.
                        const bool ink = more >= 3;
                        ++looked;
                        inked += ink;
                    }
                    // The point at distance 0 is counted for every stroke, so looked is at least
                    // 1.
                    const double kept = double(inked) / looked;
                    if (kept < leastKept) {
                        leastKept = kept;
                        leastWhere = QStringLiteral("%1, tracing square %2, stroke %3")
                                         .arg(QString(QChar(KanaRowOf(clips[kana.index]).kana)))
                                         .arg(t + 1)
                                         .arg(s + 1);
                    }
                }
            }
        }
    }
    // If no pixel is marked this is 0 / 0, not a number; it fails the comparison below, so a blank
    // sheet can't pass.
    const double share50 = double(lost50) / double(marked);
    const double share60 = double(lost60) / double(marked);
    // Printed before the checks, so the log has the figures whether the row passes or fails.
    qInfo("%s: a 50 %% threshold loses %.1f %% of the marked pixels, a 60 %% one %.1f %%; the "
          "least kept of a traced stroke's length: %.0f %% (%s)",
          QTest::currentDataTag(), share50 * 100, share60 * 100, leastKept * 100,
          qPrintable(leastWhere));
    QVERIFY2(share50 <= 0.25, qPrintable(QString::number(share50)));
    QVERIFY2(share60 <= 0.20, qPrintable(QString::number(share60)));
    QVERIFY2(leastKept >= 0.8, qPrintable(leastWhere));
    qInfo("the least kept of an earlier stroke's length in the steps: %.0f %% (%s)",
          leastEarlier * 100, qPrintable(earlierWhere));
    QVERIFY2(leastEarlier >= 0.8, qPrintable(earlierWhere));
}

void TestSheetLook::numbersStandApart_data()
{
    QTest::addColumn<double>("size");
    QTest::addRow("12 mm") << 12.0;
    QTest::addRow("21 mm") << 21.0;
    QTest::addRow("40 mm") << 40.0;
}

// Every number of every model and step, as text: one digit a word, no two boxes overlapping;
// and as ink: no stroke, earlier stroke or frame within a fifth of a millimetre of its red.
void TestSheetLook::numbersStandApart()
{
    QFETCH(double, size);
    SheetOptions options;
    options.squareMm = size;
    const QList<int> clips = AllKana();
    const QList<int> counts = StrokeCounts(clips);
    QTemporaryDir dir;
    const QString pdf = WritePdf(clips, options, dir);
    const SheetLayout layout(counts, options);

    const QList<QList<Word>> pages = WordsOf(pdf);
    QCOMPARE(pages.size(), layout.pages().size());
    const QRectF rows = layout.rowsArea();
    int numbers = 0;
    QStringList faults;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QList<Word> digits;
        for (const Word &word : pages[p]) {
            // The whole word must be digits, so a label's count written together with かく isn't
            // taken for a stroke number. The centre of the word must also lie in the rows' area,
            // which leaves out digits elsewhere on the page.
            static const QRegularExpression digitsOnly(QStringLiteral("^\\d+$"));
            if (digitsOnly.match(word.text).hasMatch() &&
                rows.contains(PointsToTenthsOfMm(word.box).center()))
                digits.append(word);
        }
        numbers += int(digits.size());
        for (qsizetype i = 0; i < digits.size(); ++i) {
            // Two numbers set too close are read as one word, \"12\" for 1 and 2. This check takes
            // every stroke number to be below 10.
            if (digits[i].text.size() > 1)
                faults.append(QStringLiteral("page %1: \"%2\"").arg(p + 1).arg(digits[i].text));
            // Starting at i + 1 compares each pair once and no box with itself.
            for (qsizetype j = i + 1; j < digits.size(); ++j) {
                if (digits[i].box.intersects(digits[j].box))
                    faults.append(QStringLiteral("page %1: %2 and %3 overlap")
                                      .arg(p + 1)
                                      .arg(digits[i].text, digits[j].text));
            }
        }
    }
    // A kana of 3 strokes adds 6: three numbers in its model and one for each of its three steps.
    int expected = 0;
    for (int count : counts)
        expected += 2 * count; // in the model and in the steps
    // A failure ends the function here, so faults is empty again when the ink pass below goes on
    // filling it.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_qs)));
    QCOMPARE(numbers, expected);

    for (qsizetype p = 0; p < layout.pages().size(); ++p) {
        const QImage page = RenderPage(pdf, int(p + 1), kDpi, false);
        QVERIFY(!page.isNull());
        // 2.36 pixels, rounded to 2.
        const int reach = qRound(0.2 / 25.4 * kDpi);
        for (const SheetLayout::Kana &kana : layout.pages()[p]) {
            QList<QRectF> numbered{kana.model};
            // Tracing and empty squares are not searched for numbers.
            numbered += kana.steps;
            for (qsizetype q = 0; q < numbered.size(); ++q) {
                const QRectF &square = numbered[q];
                // Four pixels wider on each side, so that red reaching over the square's edge is
                // looked at as well.
                const QRect pixels = PdfPages::ToPixels(square, kDpi).adjusted(-4, -4, 4, 4);
                int red = 0;
                int touching = 0;
                for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                    for (int x = pixels.left(); x <= pixels.right(); ++x) {
                        if (!page.valid(x, y) || !IsRed(page.pixel(x, y)))
                            continue;
                        ++red;
                        bool near = false;
                        for (int dy = -reach; dy <= reach && !near; ++dy) {
                            for (int dx = -reach; dx <= reach && !near; ++dx) {
                                const QPoint n(x + dx, y + dy);
                                // A dark pixel is excused only if it is on the frame's or cross's
                                // band and also more than the reach inside the square. A number
                                // may thus sit on the cross, but dark ink at the frame's edge
                                // counts as touching.
                                near = page.valid(n) && IsDarkNeutral(page.pixel(n)) &&
                                       !(OnFrameOrCross(n, square, kDpi) &&
                                         PdfPages::ToPixels(square, kDpi)
                                             .adjusted(reach, reach, -reach, -reach)
                                             .contains(n));
                            }
                        }
                        touching += near;
                    }
                }
                const QString which =
                    QStringLiteral("%1 %2")
                        .arg(QString(QChar(KanaRowOf(clips[kana.index]).kana)))
                        .arg(q == 0 ? u"model"_qs : QStringLiteral("step %1").arg(q));
                // The count of words above covers the document as a whole; this finds the very
                // square that shows no red.
                if (red == 0)
                    faults.append(which + u": no number"_qs);
                else if (touching > 0)
                    faults.append(
                        which +
                        QStringLiteral(": %1 of %2 red pixels touch ink").arg(touching).arg(red));
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_qs)));
}

void TestSheetLook::squaresFillThePaper_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("fillPage");
    // Three papers, five sizes, two directions and two ways of filling make 60 rows. B5 is the JIS
    // size, 182 by 257 mm, larger than the ISO one.
    const QList<std::pair<const char *, QPageSize::PageSizeId>> papers{
        {"A4", QPageSize::A4}, {"B5", QPageSize::JisB5}, {"Letter", QPageSize::Letter}};
    for (const auto &[name, paper] : papers) {
        for (const double size : {12.0, 21.0, 26.0, 33.0, 40.0}) {
            for (const bool vertical : {false, true}) {
                for (const bool fillPage : {false, true})
                    QTest::addRow("%s, %g mm%s%s", name, size, vertical ? ", vertical" : "",
                                  fillPage ? ", one kana a page" : "")
                        << paper << size << vertical << fillPage;
            }
        }
    }
}

// Each line of squares runs to the far margin, with no blank in it as wide as a square, and a
// page of one kana has no room left for a further line.
void TestSheetLook::squaresFillThePaper()
{
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(double, size);
    QFETCH(bool, vertical);
    QFETCH(bool, fillPage);
    SheetOptions options;
    options.paper = paper;
    options.squareMm = size;
    options.vertical = vertical;
    options.fillPage = fillPage;
    const QList<int> counts = StrokeCounts(AllKana());
    const SheetLayout layout(counts, options);

    // Millimetres times ten: A4 becomes 2100 by 2970, the layout's unit.
    const QSizeF page = QPageSize(paper).size(QPageSize::Millimeter) * 10;
    QCOMPARE(layout.pageSize(), page);
    const QRectF rows = layout.rowsArea();
    QVERIFY(QRectF(QPointF(0, 0), page).contains(rows));
    const double side = size * 10;
    // A hundredth of a millimetre, for the rounding of computed edges.
    const double tolerance = 0.1;
    // Along a line, and across the lines.
    const auto along = [&](const QRectF &r) {
        // Start and end in the direction of writing: left to right, or top to bottom when
        // vertical.
        return vertical ? std::pair(r.top(), r.bottom()) : std::pair(r.left(), r.right());
    };
    // Vertical lines follow each other from right to left. The negated right edge makes the value
    // grow from line to line there too: -1900 for the first column, -1640 for the next.
    const auto across = [&](const QRectF &r) { return vertical ? -r.right() : r.top(); };
    const double lineEnd = vertical ? rows.bottom() : rows.right();
    const double lineStart = vertical ? rows.top() : rows.left();

    // Runs on across the pages: the indices must be 0, 1, 2 and so on without gap or repeat, and
    // the check after the loop makes sure that the last kana was reached.
    qsizetype kana = 0;
    for (qsizetype p = 0; p < layout.pages().size(); ++p) {
        const QString where = QStringLiteral("page %1: ").arg(p + 1);
        QList<QRectF> onPage;
        for (const SheetLayout::Kana &k : layout.pages()[p]) {
            QCOMPARE(k.index, kana++);
            QCOMPARE(k.steps.size(), counts[k.index]);
            // Tracing squares come in threes. At least one tracing and one empty square must
            // exist, since first() is called on both lists in this file.
            QVERIFY(k.tracing.size() >= 3 && k.tracing.size() % 3 == 0);
            QVERIFY(k.empty.size() >= 3);
            QVERIFY(rows.contains(k.label));
            // A message is made only for a failure: QVERIFY2 makes its message every time, and
            // these checks are many (a sanitized build pays for each allocation).
            for (const QRectF &square : Squares(k)) {
                if (!rows.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(square))
                    QFAIL(qPrintable(where + u"a square outside the rows"_qs));
                onPage.append(square);
            }
            // Skips the model and the steps, so only the tracing and empty squares must have the
            // size asked for.
            for (const QRectF &square : Squares(k).mid(1 + k.steps.size()))
                QVERIFY(std::abs(square.width() - side) < tolerance &&
                        std::abs(square.height() - side) < tolerance);
        }
        for (qsizetype i = 0; i < onPage.size(); ++i) {
            // Shrunk a little, so that squares which merely share an edge don't count as
            // overlapping.
            const QRectF inside = onPage[i].adjusted(tolerance, tolerance, -tolerance, -tolerance);
            for (qsizetype j = i + 1; j < onPage.size(); ++j) {
                if (inside.intersects(onPage[j]))
                    QFAIL(qPrintable(where + u"squares overlap"_qs));
            }
        }

        // The lines of full-sized squares, each in order along it.
        QMap<int, QList<std::pair<double, double>>> lines;
        // Squares whose position across the lines rounds to the same tenth of a millimetre form
        // one line. Narrower squares, as steps can be, are left out. The map sorts by key, so its
        // last entry is the page's last line.
        for (const QRectF &square : onPage) {
            if (square.width() > side - tolerance)
                lines[qRound(across(square))].append(along(square));
        }
        QList<double> models;
        for (const SheetLayout::Kana &k : layout.pages()[p]) {
            models.append(along(k.model).first);
            // The steps between the model and the squares after it, on the model's line.
            for (const QRectF &step : k.steps)
                QVERIFY(along(step).first > along(k.model).second &&
                        along(step).second < along(k.tracing.first()).first);
        }
        for (auto line = lines.begin(); line != lines.end(); ++line) {
            // Pairs sort by their start first, and the walk below needs the squares in that order.
            std::sort(line->begin(), line->end());
            // Keys of vertical lines are negative, so the message shows their absolute value.
            const QString at = where + u"the line at "_qs + Mm(std::abs(line.key())) + u": "_qs;
            QVERIFY2(std::abs(line->last().second - lineEnd) < 1,
                     qPrintable(at + u"ends at "_qs + Mm(line->last().second) + u", not at "_qs +
                                Mm(lineEnd)));
            // No blank as wide as a square, but for the steps' room after a model.
            double reached = lineStart;
            // With a side of 210, a square ending at 500 may be followed by one at 520, but one at
            // 710 leaves a blank of 210 and fails, unless a model started at 290 and so ends at
            // 500. The first square is measured from the line's start, so a blank there is limited
            // too.
            for (const auto &[from, to] : *line) {
                const bool afterModel =
                    std::any_of(models.begin(), models.end(), [&](double model) {
                        return std::abs(model + side - reached) < tolerance;
                    });
                QVERIFY2(afterModel || from - reached < side,
                         qPrintable(at + u"a blank of "_qs + Mm(from - reached)));
                reached = to;
            }
        }
        if (fillPage) {
            QCOMPARE(layout.pages()[p].size(), 1);
            // The lines' pitch, from the two last; what is left after the last is less.
            QVERIFY(lines.size() >= 3);
            // With a side of 400, last tops at 1800 and 2230 and the rows' bottom at 2700, the
            // pitch is 430 and 2700 - 2230 - 400 = 70 is left, too little for another line. For
            // vertical lines the keys are right edges, so the room is measured from the last
            // line's left edge to the rows' left.
            const double last = std::abs(std::prev(lines.end()).key());
            const double before = std::abs(std::prev(lines.end(), 2).key());
            const double left =
                vertical ? (last - side) - rows.left() : rows.bottom() - last - side;
            QVERIFY2(left < std::abs(last - before),
                     qPrintable(where + u"room for one more line: "_qs + Mm(left)));
        }
    }
    QCOMPARE(kana, counts.size());
}

void TestSheetLook::pageIsThePapers_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QPageSize::PageSizeId>("id");
    // An empty name means that the option isn't passed at all, and A4 is then expected.
    QTest::addRow("default") << QString() << QPageSize::A4;
    QTest::addRow("A4") << u"A4"_qs << QPageSize::A4;
    QTest::addRow("B5, as Japanese notebooks") << u"B5"_qs << QPageSize::JisB5;
    QTest::addRow("Letter") << u"Letter"_qs << QPageSize::Letter;
    // The paper's name is accepted in lower case too.
    QTest::addRow("letter") << u"letter"_qs << QPageSize::Letter;
}

// sumiro-sheet --paper: the PDF's pages are the paper's, and its text keeps inside them.
void TestSheetLook::pageIsThePapers()
{
    QFETCH(QString, paper);
    QFETCH(QPageSize::PageSizeId, id);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // ネ and ボ, or the edition's kana at their places.
    QStringList arguments{u"--"_qs + TestEdition::Name(),
                          TestEdition::Kana(23) + TestEdition::Kana(65), u"--romaji"_qs, u"-o"_qs,
                          pdf};
    if (!paper.isEmpty())
        arguments += QStringList{u"--paper"_qs, paper};
    // Unlike the other tests, this one runs the command-line program itself, so its arguments are
    // tested along with the sheet.
    const PdfPages::Output run = PdfPages::Run(QStringLiteral(SUMIRO_SHEET), arguments, dir.path());
    QVERIFY2(run.status == 0, run.err.constData());

    static const QRegularExpression points(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts"));
    const QRegularExpressionMatch size = points.match(PdfPages::PageSize(pdf));
    QVERIFY2(size.hasMatch(), qPrintable(PdfPages::PageSize(pdf)));
    // Qt gives these sizes in whole points, A4 as 595 by 842, while the PDF may state fractions;
    // hence the tolerance of one point.
    const QSizeF expected = QPageSize(id).size(QPageSize::Point);
    QVERIFY(std::abs(size.captured(1).toDouble() - expected.width()) < 1);
    QVERIFY(std::abs(size.captured(2).toDouble() - expected.height()) < 1);

    const QList<QList<Word>> pages = WordsOf(pdf);
    QCOMPARE(pages.size(), 1);
    // 14 points are about 4.9 mm, kept free on all four sides. A word's whole box must lie inside,
    // not just its centre.
    const QRectF inside = QRectF(QPointF(0, 0), expected).adjusted(14, 14, -14, -14);
    for (const Word &word : pages.first())
        QVERIFY2(inside.contains(word.box), qPrintable(word.text));
}

// Each kana's row tells it in text beside its stroke count, so that a search finds it.
void TestSheetLook::eachRowNamesItsKana()
{
    QTemporaryDir dir;
    const QList<int> clips = AllKana();
    const QString text = PdfPages::Text(WritePdf(clips, SheetOptions(), dir));
    for (int clip : clips) {
        // Spacing between the kana and its count may come out of the PDF as spaces or a line
        // break, so the pattern takes either but asks for at least one. A kana of 3 strokes must
        // be followed by 3かく.
        const QRegularExpression label(
            QRegularExpression::escape(QChar(KanaRowOf(clip).kana)) +
            QStringLiteral("\\s+%1かく").arg(StrokeData::Of(clip).size()));
        QVERIFY2(text.contains(label), qPrintable(label.pattern()));
    }
    QVERIFY(text.contains(u"ねん"_qs));
}

// Drawing text with Qt needs a QGuiApplication. The moc include below is needed because the
// Q_OBJECT class is defined in a source file and not in a header.
SUMIRO_TEST_MAIN(TestSheetLook, QGuiApplication)

#include "tst_sheetlook.moc"
