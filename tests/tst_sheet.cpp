// sumiro-sheet run as a process on real files: the PDF read back with poppler's tools, each page
// rendered and its squares measured where the layout puts them.
#include "sheetlayout.h"
#include "support/faults.h"
#include "support/pdfpages.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using PdfPages::Ink;
using PdfPages::ToPixels;

namespace {

constexpr int kDpi = 100;
constexpr int kFineDpi = 300;

PdfPages::Output Sheet(const QStringList &arguments, const QString &dir)
{
    return PdfPages::Run(QStringLiteral(SUMIRO_SHEET), arguments, dir);
}

// The stroke counts as the sheet prints them ("{n}かく"), in the order of the rows.
QList<int> PrintedCounts(const QString &text)
{
    QList<int> counts;
    static const QRegularExpression count(QStringLiteral("(\\d)かく"));
    for (const QRegularExpressionMatch &m : count.globalMatch(text))
        counts.append(m.captured(1).toInt());
    return counts;
}

// Every entry of dir, hidden ones too.
QStringList Listing(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A square's outline: dark on most of each side, paper a millimetre and a half outside one side
// that nothing touches.
QString OutlineFault(const QImage &page, const QRect &square, bool paperAbove, bool paperLeft)
{
    const int band = 1;
    const auto side = [&](QPoint from, QPoint step, int length, QPoint across) {
        int dark = 0;
        for (int i = length / 10; i < length * 9 / 10; ++i) {
            const QPoint p = from + step * i;
            dark += PdfPages::Darkest(page, QRect(p - across * band, p + across * band)) < 200;
        }
        return dark >= length * 7 / 10;
    };
    const QPoint right(1, 0);
    const QPoint down(0, 1);
    if (!side(square.topLeft(), right, square.width(), down) ||
        !side(square.bottomLeft(), right, square.width(), down) ||
        !side(square.topLeft(), down, square.height(), right) ||
        !side(square.topRight(), down, square.height(), right))
        return QStringLiteral("no outline at (%1, %2) %3x%4")
            .arg(square.x())
            .arg(square.y())
            .arg(square.width())
            .arg(square.height());
    const int off = qRound(1.5 / 25.4 * kDpi);
    if (paperAbove && PdfPages::Darkest(page, QRect(square.left() + 2, square.top() - off,
                                                    square.width() - 4, 1)) < 240)
        return QStringLiteral("ink above the square at (%1, %2)").arg(square.x()).arg(square.y());
    if (paperLeft && PdfPages::Darkest(page, QRect(square.left() - off, square.top() + 2, 1,
                                                   square.height() - 4)) < 240)
        return QStringLiteral("ink left of the square at (%1, %2)").arg(square.x()).arg(square.y());
    return {};
}

// A square's inside, clear of its outline.
QRect Inside(const QRect &square)
{
    const int inset = qRound(0.6 / 25.4 * kDpi);
    return square.adjusted(inset, inset, -inset, -inset);
}

} // namespace

class TestSheet : public QObject
{
    Q_OBJECT

private slots:
    void pages_data();
    void pages();
    void text_data();
    void text();
    void squares_data();
    void squares();
    void helpTellsTheUsage();
    void badInput_data();
    void badInput();
    void unwritableOutput_data();
    void unwritableOutput();
};

void TestSheet::pages_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("kana");
    const QString hiragana = QStringLiteral("--hiragana");
    const QString all = QStringLiteral("--all");
    QTest::addRow("katakana, one") << QStringList{u"カ"_qs} << 1 << 1;
    QTest::addRow("katakana, five") << QStringList{u"アイウエオ"_qs} << 1 << 5;
    QTest::addRow("katakana, five in three arguments")
        << QStringList{u"ア"_qs, u"イウ"_qs, u"エ オ"_qs} << 1 << 5;
    QTest::addRow("katakana, all 71") << QStringList{all} << 9 << 71;
    QTest::addRow("katakana, the same kana twice") << QStringList{u"カカ"_qs} << 1 << 2;
    QTest::addRow("hiragana, one") << QStringList{hiragana, u"か"_qs} << 1 << 1;
    QTest::addRow("hiragana, five") << QStringList{hiragana, u"あいうえお"_qs} << 1 << 5;
    QTest::addRow("hiragana, all 71") << QStringList{hiragana, all} << 9 << 71;
    // Twelve rows of small squares a page; large ones take two lines a kana.
    QTest::addRow("size 12, all 71") << QStringList{u"--size"_qs, u"12"_qs, all} << 6 << 71;
    QTest::addRow("size 40, all 71") << QStringList{u"--size"_qs, u"40"_qs, all} << 36 << 71;
    QTest::addRow("vertical, all 71") << QStringList{u"--vertical"_qs, all} << 12 << 71;
}

void TestSheet::pages()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, pages);
    QFETCH(int, kana);
    QTemporaryDir dir;
    const PdfPages::Output run = Sheet(arguments, dir.path());
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty() || !run.err.contains("sumiro-sheet:"), run.err.constData());
    // The default name, in the current folder.
    QCOMPARE(Listing(dir.path()), QStringList{u"sumiro-sheet.pdf"_qs});
    const QString pdf = dir.filePath(QStringLiteral("sumiro-sheet.pdf"));
    QCOMPARE(PdfPages::PageCount(pdf), pages);
    QVERIFY2(PdfPages::PageSize(pdf).endsWith(u"(A4)"), qPrintable(PdfPages::PageSize(pdf)));
    if (!arguments.contains(u"--vertical"))
        QCOMPARE(PrintedCounts(PdfPages::Text(pdf)).size(), kana);

    // Vector pages: no pictures, and every font embedded.
    const PdfPages::Output images = PdfPages::Run(QStringLiteral("pdfimages"), {u"-list"_qs, pdf});
    QCOMPARE(QString::fromUtf8(images.out).trimmed().split(u'\n').size(), 2); // the header only
    const QStringList fonts =
        QString::fromUtf8(PdfPages::Run(QStringLiteral("pdffonts"), {pdf}).out)
            .trimmed()
            .split(u'\n');
    QVERIFY2(fonts.size() > 2, qPrintable(fonts.join(u'\n')));
    for (const QString &font : fonts.mid(2))
        QVERIFY2(font.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+\\w+\\s+yes\\s"))),
                 qPrintable(font));
}

void TestSheet::text_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("absent");
    const QStringList fields{u"くみ"_qs, u"なまえ"_qs, u"がつ"_qs, u"にち"_qs,
                             u"Strokes: KanjiVG (CC BY-SA 3.0)"_qs};
    QTest::addRow("katakana") << QStringList{u"カシ"_qs}
                              << fields + QStringList{u"かたかなの れんしゅう"_qs, u"2かく"_qs,
                                                      u"3かく"_qs}
                              << QStringList{u"ひらがな"_qs, u"shi"_qs};
    QTest::addRow("hiragana") << QStringList{u"--hiragana"_qs, u"かし"_qs}
                              << fields + QStringList{u"ひらがなの れんしゅう"_qs, u"3かく"_qs,
                                                      u"1かく"_qs}
                              << QStringList{u"かたかな"_qs, u"shi"_qs};
    QTest::addRow("romaji") << QStringList{u"--romaji"_qs, u"カシ"_qs}
                            << QStringList{u"ka"_qs, u"shi"_qs} << QStringList{};
}

void TestSheet::text()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, found);
    QFETCH(QStringList, absent);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QCOMPARE(Sheet(arguments + QStringList{u"--output"_qs, pdf}, dir.path()).status, 0);
    const QString text = PdfPages::Text(pdf);
    for (const QString &t : found)
        QVERIFY2(text.contains(t), qPrintable(t + u" not in:\n"_qs + text));
    for (const QString &t : absent)
        QVERIFY2(!text.contains(t), qPrintable(t));
}

void TestSheet::squares_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<int>>("strokes");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("vertical");
    const QList<int> katakana{2, 3, 2, 3, 2, 6}; // カキクケコボ
    const QList<int> hiragana{3, 4, 1, 3, 2, 6}; // かきくけこぼ
    const QString kata = QStringLiteral("カキクケコボ");
    const QString hira = QStringLiteral("かきくけこぼ");
    QTest::addRow("katakana") << QStringList{kata} << katakana << 21.0 << false;
    QTest::addRow("hiragana") << QStringList{u"--hiragana"_qs, hira} << hiragana << 21.0 << false;
    QTest::addRow("size 12") << QStringList{u"--size"_qs, u"12"_qs, kata} << katakana << 12.0
                             << false;
    QTest::addRow("size 26, hiragana")
        << QStringList{u"--hiragana"_qs, u"--size"_qs, u"26"_qs, hira} << hiragana << 26.0 << false;
    QTest::addRow("size 40") << QStringList{u"--size"_qs, u"40"_qs, kata} << katakana << 40.0
                             << false;
    QTest::addRow("vertical") << QStringList{u"--vertical"_qs, kata} << katakana << 21.0 << true;
    QTest::addRow("vertical, size 26, hiragana")
        << QStringList{u"--vertical"_qs, u"--hiragana"_qs, u"--size"_qs, u"26"_qs, hira} << hiragana
        << 26.0 << true;
}

void TestSheet::squares()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<int>, strokes);
    QFETCH(double, size);
    QFETCH(bool, vertical);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QCOMPARE(Sheet(arguments + QStringList{u"--output"_qs, pdf}, dir.path()).status, 0);
    if (!vertical)
        QCOMPARE(PrintedCounts(PdfPages::Text(pdf)), strokes);
    const QList<QImage> rendered = PdfPages::Render(pdf, kDpi);
    // The steps' small squares, fine enough that a stroke outweighs its outline's grey.
    const QList<QImage> fineRendered = PdfPages::Render(pdf, kFineDpi);

    SheetOptions options;
    options.squareMm = size;
    options.vertical = vertical;
    const SheetLayout layout(strokes, options);
    QCOMPARE(rendered.size(), layout.pages().size());
    const int side = qRound(size / 25.4 * kDpi);

    for (qsizetype p = 0; p < rendered.size(); ++p) {
        const QImage &page = rendered[p];
        const QRect firstModel = ToPixels(layout.pages()[p].first().model, kDpi);
        QVERIFY(vertical ? firstModel.right() > page.width() * 9 / 10
                         : firstModel.left() < page.width() / 10);
        for (const SheetLayout::Kana &kana : layout.pages()[p]) {
            const QString which = QStringLiteral("page %1, kana %2: ").arg(p + 1).arg(kana.index);
            const QRect model = ToPixels(kana.model, kDpi);
            QVERIFY(qAbs(model.width() - side) <= 1);
            // Rows from the left margin down the page; columns from the right margin leftwards.
            if (vertical)
                QVERIFY(model.top() == firstModel.top() && model.right() <= firstModel.right());
            else
                QVERIFY(model.left() == firstModel.left() && model.top() >= firstModel.top());
            QVERIFY2(kana.steps.size() == strokes[kana.index], qPrintable(which));
            QVERIFY(kana.tracing.size() == 3);
            QVERIFY2(kana.empty.size() >= 3, qPrintable(which));

            QList<QRect> all{model};
            for (const QList<QRectF> *rects : {&kana.steps, &kana.tracing, &kana.empty}) {
                for (const QRectF &r : *rects)
                    all.append(ToPixels(r, kDpi));
            }
            const QRect firstEmpty = ToPixels(kana.empty.first(), kDpi);
            for (const QRect &square : all) {
                const bool isEmpty = square == firstEmpty;
                const QString fault =
                    OutlineFault(page, square, isEmpty && !vertical, isEmpty && vertical);
                QVERIFY2(fault.isEmpty(), qPrintable(which + fault));
            }

            const double blank = Ink(page, Inside(firstEmpty));
            QVERIFY2(Ink(page, Inside(model)) > blank + side * 2, qPrintable(which));
            QVERIFY2(PdfPages::Darkest(page, Inside(model)) < 80, qPrintable(which));

            // Each step holds its new stroke in black (the earlier ones, thin, are followed
            // along their length in tst_sheetlook).
            for (const QRectF &s : kana.steps) {
                const QRect step = Inside(ToPixels(s, kFineDpi)).adjusted(2, 2, -2, -2);
                QVERIFY2(PdfPages::Darkest(fineRendered[p], step) < 100, qPrintable(which));
            }

            // Grey, lighter, lightest, and the lightest still plain to see.
            double previous = INFINITY;
            for (const QRectF &t : kana.tracing) {
                const double ink = Ink(page, Inside(ToPixels(t, kDpi)));
                QVERIFY2(ink < previous, qPrintable(which + u"tracing not lighter"_qs));
                previous = ink;
            }
            const QRect lightest = Inside(ToPixels(kana.tracing.last(), kDpi));
            QVERIFY2(previous > blank + side / 2.0, qPrintable(which));
            QVERIFY2(PdfPages::PixelsAtMost(page, lightest, 204) >
                         PdfPages::PixelsAtMost(page, Inside(firstEmpty), 204) + side,
                     qPrintable(which + u"the lightest is lighter than 20 % grey"_qs));
            for (const QRectF &e : kana.empty)
                QVERIFY2(qAbs(Ink(page, Inside(ToPixels(e, kDpi))) - blank) < side / 8.0,
                         qPrintable(which + u"an empty square with ink"_qs));
        }
    }
    // The README's pictures of a page of each edition.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString out = qEnvironmentVariable("SUMIRO_SCREENSHOT_DIR");
    if (!out.isEmpty() && (tag == u"katakana" || tag == u"hiragana")) {
        QDir().mkpath(out);
        const QString picture = out + u"/sheet-"_qs + tag;
        QCOMPARE(PdfPages::Run(u"pdftoppm"_qs,
                               {u"-png"_qs, u"-r"_qs, u"90"_qs, u"-singlefile"_qs, pdf, picture})
                     .status,
                 0);
    }
}

void TestSheet::helpTellsTheUsage()
{
    QTemporaryDir dir;
    const PdfPages::Output run = Sheet({u"--help"_qs}, dir.path());
    QCOMPARE(run.status, 0);
    const QString out = QString::fromUtf8(run.out);
    for (const QString &option : {u"--hiragana"_qs, u"--all"_qs, u"--size MM"_qs, u"--romaji"_qs,
                                  u"--vertical"_qs, u"--output"_qs, u"sumiro-sheet.pdf"_qs})
        QVERIFY2(out.contains(option), qPrintable(out));
    QCOMPARE(Listing(dir.path()), QStringList{});
}

void TestSheet::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addRow("a Latin letter") << QStringList{u"カA"_qs} << u"\"A\""_qs;
    QTest::addRow("a hiragana in the katakana edition")
        << QStringList{u"カか"_qs} << u"\"か\" (U+304b) is not one of the 71 katakana"_qs;
    QTest::addRow("a katakana in the hiragana edition")
        << QStringList{u"--hiragana"_qs, u"かカ"_qs}
        << u"\"カ\" (U+30ab) is not one of the 71 hiragana"_qs;
    QTest::addRow("a small kana") << QStringList{u"ャ"_qs} << u"\"ャ\""_qs;
    QTest::addRow("a kanji beyond the first plane") << QStringList{u"𠀋"_qs} << u"\"𠀋\""_qs;
    QTest::addRow("size below 12") << QStringList{u"--size"_qs, u"11.9"_qs, u"カ"_qs}
                                   << u"--size 11.9: the squares must be 12 to 40 mm"_qs;
    QTest::addRow("size above 40")
        << QStringList{u"--size"_qs, u"41"_qs, u"カ"_qs} << u"--size 41:"_qs;
    QTest::addRow("size not a number")
        << QStringList{u"--size"_qs, u"big"_qs, u"カ"_qs} << u"--size big:"_qs;
    QTest::addRow("size without its value") << QStringList{u"カ"_qs, u"--size"_qs} << u"size"_qs;
    QTest::addRow("an unknown option") << QStringList{u"--colour"_qs, u"カ"_qs} << u"colour"_qs;
    QTest::addRow("no kana") << QStringList{} << u"no kana"_qs;
    QTest::addRow("all and kana") << QStringList{u"--all"_qs, u"カ"_qs} << u"--all"_qs;
}

void TestSheet::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const PdfPages::Output run = Sheet(arguments, dir.path());
    QCOMPARE(run.status, 2);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(u"sumiro-sheet: "_qs + message) || err.contains(message),
             qPrintable(err));
    QCOMPARE(Listing(dir.path()), QStringList{});
}

enum class Fault
{
    ReadOnlyFolder,
    FileSizeLimit
};

void TestSheet::unwritableOutput_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("cause");
    QTest::addRow("read-only folder") << Fault::ReadOnlyFolder << u"Read-only file system"_qs;
    QTest::addRow("file-size limit, over a sheet written before")
        << Fault::FileSizeLimit << u"File too large"_qs;
}

void TestSheet::unwritableOutput()
{
    SUMIRO_IN_MOUNT_NAMESPACE();
    QFETCH(Fault, fault);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("sheets"));
    QVERIFY(QDir().mkpath(out));
    const QString pdf = out + u"/week.pdf"_qs;
    const QByteArray before("an older sheet");
    QVERIFY(TestFiles::Write(pdf, before));
    const QStringList listed = Listing(out);

    std::optional<Faults::UnwritableDirectory> readOnly;
    std::optional<Faults::FileSizeLimit> limit;
    if (fault == Fault::ReadOnlyFolder) {
        readOnly.emplace(out);
        QVERIFY2(readOnly->error().isEmpty(), qPrintable(readOnly->error()));
    } else {
        limit.emplace(4096);
    }
    const PdfPages::Output run = Sheet({u"--all"_qs, u"--output"_qs, pdf}, dir.path());
    limit.reset();
    readOnly.reset();

    QCOMPARE(run.status, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(u"sumiro-sheet: cannot write "_qs + pdf + u": "_qs), qPrintable(err));
    QVERIFY2(err.contains(cause), qPrintable(err));
    QCOMPARE(TestFiles::Read(pdf), before);
    QCOMPARE(Listing(out), listed);
}

SUMIRO_TEST_MAIN(TestSheet, QGuiApplication)

#include "tst_sheet.moc"
