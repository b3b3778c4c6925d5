// sumiro-sheet run as a process on real files: the PDF read back with poppler's tools, each page
// rendered and its squares measured where the layout puts them.
#include "sheetlayout.h"
#include "support/editions.h"
#include "support/faults.h"
#include "support/pdfpages.h"
#include "support/testfiles.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <ranges>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using PdfPages::Ink;
using PdfPages::ToPixels;

namespace {

// At this resolution a 21 mm square is 21 / 25.4 * 100, or 83 pixels, across and a 12 mm one 47.
// The pixel tolerances below are tuned to it, so a change here means checking them again.
constexpr int kDpi = 100;
// Used for the step squares alone; a 21 mm square would be 248 pixels across here.
constexpr int kFineDpi = 300;

PdfPages::Output Sheet(const QStringList &arguments, const QString &dir)
{
    return PdfPages::Run(QStringLiteral(SUMIRO_SHEET), arguments, dir);
}

// The stroke counts as the sheet prints them ("{n}かく"), in the order of the rows.
QList<int> PrintedCounts(const QString &text)
{
    QList<int> counts;
    // The group takes a single digit, so a count of ten or more would give its last digit. The
    // kana tested here have at most six strokes.
    static const QRegularExpression count(QStringLiteral("(\\d)かく"));
    for (const QRegularExpressionMatch &m : count.globalMatch(text))
        counts.append(m.captured(1).toInt());
    return counts;
}

// Every entry of dir, hidden ones too.
QStringList Listing(const QString &dir)
{
    // entryList sorts by name, so callers can compare the result with a list in a fixed order.
    // Without QDir::System it leaves out FIFOs, devices and broken symlinks, which is why the
    // target table walks folders with Entries() instead.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// What a file holds, as the target table shows it.
QString Contents(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("empty");
    // Both ends are checked: a PDF cut off in the middle still starts with its header but lacks
    // the end mark in its last 32 bytes, and so falls through to the quoted form below.
    if (bytes.startsWith("%PDF-") && bytes.right(32).contains("%%EOF"))
        return QStringLiteral("a whole PDF");
    return u'"' + QString::fromUtf8(bytes.left(40)) + u'"';
}

// A file as the target table shows it: what it is, its mode, owner and group, and what it holds;
// a symlink with what it names.
QString Describe(const QByteArray &path)
{
    // lstat looks at the link itself; stat would follow it, and the symlink branch below would not
    // be reached.
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0)
        return QStringLiteral("none");
    // The permission bits are printed in octal, padded to four digits: 0644 with owner and group 0
    // gives "0644 0:0".
    const QString mode = QStringLiteral("%1 %2:%3")
                             .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
                             .arg(status.st_uid)
                             .arg(status.st_gid);
    if (S_ISLNK(status.st_mode)) {
        QByteArray link(4096, '\0');
        // readlink puts no terminator after the name, so its return value is what cuts the buffer
        // to the real length.
        link.truncate(::readlink(path.constData(), link.data(), std::size_t(link.size())));
        // A relative link counts from the folder that holds it: "../b/sheet.pdf" in /d/a/sheet.pdf
        // becomes /d/a/../b/sheet.pdf.
        const QByteArray named =
            link.startsWith('/') ? link : path.left(path.lastIndexOf('/') + 1) + link;
        // The recursion follows a chain of links to the first name that is no link. A link to a
        // file not yet made ends in "none", as in "symlink to new.pdf; none".
        return QStringLiteral("symlink to %1; %2").arg(QString::fromUtf8(link), Describe(named));
    }
    // The special files return before the read below: opening a FIFO for reading would wait for a
    // writer, and /dev/full gives zeros without end.
    if (S_ISFIFO(status.st_mode))
        return u"FIFO "_qs + mode;
    if (S_ISCHR(status.st_mode))
        return QStringLiteral("device %1,%2 %3")
            .arg(major(status.st_rdev))
            .arg(minor(status.st_rdev))
            .arg(mode);
    if (S_ISDIR(status.st_mode))
        return u"folder "_qs + mode;
    // By its bytes: QFile would read another name.
    QByteArray bytes;
    // If the file cannot be opened, bytes stays empty and the file is shown as "empty".
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    char buffer[65536];
    for (ssize_t n; descriptor >= 0 && (n = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    if (descriptor >= 0)
        ::close(descriptor);
    return u"file "_qs + mode + u", "_qs + Contents(bytes);
}

// The part files in folder and, for the scratch folder, in those below it.
void CollectParts(const QByteArray &folder, bool below, QStringList &found)
{
    DIR *entries = ::opendir(folder.constData());
    // A folder that cannot be opened adds nothing to the list.
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat status = {};
        // With lstat a symlink to a folder does not count as a folder, so the walk stays inside
        // the tree it was given. When below is false no entry is looked into at all.
        if (below && ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            CollectParts(path, true, found);
        // The name alone decides, whatever kind of entry it is. The bytes become text only here,
        // for the report; the walk itself goes on by the raw bytes.
        if (name.endsWith(".part"))
            found.append(QString::fromUtf8(path));
    }
    ::closedir(entries);
}

// A square's outline: dark on most of each side, paper a millimetre and a half outside one side
// that nothing touches.
QString OutlineFault(const QImage &page, const QRect &square, bool paperAbove, bool paperLeft)
{
    // Each sample looks one pixel to either side of the expected line, three pixels in all, so an
    // edge rounded to the neighbouring pixel still counts.
    const int band = 1;
    const auto side = [&](QPoint from, QPoint step, int length, QPoint across) {
        int dark = 0;
        // The tenth at either end is skipped, which keeps the corners and the lines crossing there
        // out of the count. For a side of 83 pixels, i runs from 8 to 73, which is 66 samples.
        for (int i = length / 10; i < length * 9 / 10; ++i) {
            const QPoint p = from + step * i;
            dark += PdfPages::Darkest(page, QRect(p - across * band, p + across * band)) < 200;
        }
        // Seven tenths of the full length, not of the samples: 58 of the 66 for a side of 83. A
        // few gaps are allowed, but a missing line is not.
        return dark >= length * 7 / 10;
    };
    const QPoint right(1, 0);
    const QPoint down(0, 1);
    // Each side is walked from a corner along its length, and the last argument is the direction
    // in which the band is widened, at right angles to the walk.
    if (!side(square.topLeft(), right, square.width(), down) ||
        !side(square.bottomLeft(), right, square.width(), down) ||
        !side(square.topLeft(), down, square.height(), right) ||
        !side(square.topRight(), down, square.height(), right))
        return QStringLiteral("no outline at (%1, %2) %3x%4")
            .arg(square.x())
            .arg(square.y())
            .arg(square.width())
            .arg(square.height());
    // 1.5 mm is 6 pixels at 100 dpi, far enough out that the outline's own soft edge is not read
    // as ink.
    const int off = qRound(1.5 / 25.4 * kDpi);
    // A strip one pixel high, starting two pixels in from either end so that lines running out
    // from the corners do not count.
    if (paperAbove && PdfPages::Darkest(page, QRect(square.left() + 2, square.top() - off,
                                                    square.width() - 4, 1)) < 240)
        return QStringLiteral("ink above the square at (%1, %2)").arg(square.x()).arg(square.y());
    if (paperLeft && PdfPages::Darkest(page, QRect(square.left() - off, square.top() + 2, 1,
                                                   square.height() - 4)) < 240)
        return QStringLiteral("ink left of the square at (%1, %2)").arg(square.x()).arg(square.y());
    // An empty string means no fault; the caller tests for just that.
    return {};
}

// A square's inside, clear of its outline.
QRect Inside(const QRect &square)
{
    // 0.6 mm comes to 2 pixels at kDpi. The figure does not follow the resolution of the picture,
    // so a caller measuring a kFineDpi picture has to take off more itself.
    const int inset = qRound(0.6 / 25.4 * kDpi);
    return square.adjusted(inset, inset, -inset, -inset);
}

} // namespace

// Qt Test pairs the slots by name: x_data() fills a table once, then x() runs for each row and
// reads it with QFETCH. The column names and types in the two must therefore agree. Q_OBJECT in a
// source file also needs the .moc include at the end.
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
    void inputForms_data();
    void inputForms();
    void successSaysNothingAndLeavesNothing();
    void badInput_data();
    void badInput();
    void targets_data();
    void targets();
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
    // The kana of separate arguments are joined and the space inside one is skipped, so this gives
    // five kana, not six.
    QTest::addRow("katakana, five in three arguments")
        << QStringList{u"ア"_qs, u"イウ"_qs, u"エ オ"_qs} << 1 << 5;
    // Nine pages for 71 kana means eight to a page: eight full pages hold 64 and the ninth the
    // last 7.
    QTest::addRow("katakana, all 71") << QStringList{all} << 9 << 71;
    // A kana given twice is practised twice; repeats are not merged.
    QTest::addRow("katakana, the same kana twice") << QStringList{u"カカ"_qs} << 1 << 2;
    QTest::addRow("hiragana, one") << QStringList{hiragana, u"か"_qs} << 1 << 1;
    QTest::addRow("hiragana, five") << QStringList{hiragana, u"あいうえお"_qs} << 1 << 5;
    // Every edition the build has, by its option.
    for (const BuiltEdition &edition : BuiltEditions()) {
        QTest::addRow("--%s, all 71", qPrintable(edition.name))
            << QStringList{u"--"_qs + edition.name, all} << 9 << 71;
    }
    // Twelve rows of small squares a page; large ones take two lines a kana.
    QTest::addRow("size 12, all 71") << QStringList{u"--size"_qs, u"12"_qs, all} << 6 << 71;
    // Two kana to a page: 35 pages hold 70 and the last one a single kana.
    QTest::addRow("size 40, all 71") << QStringList{u"--size"_qs, u"40"_qs, all} << 36 << 71;
    // Six kana to a page: eleven pages hold 66 and the twelfth the last 5.
    QTest::addRow("vertical, all 71") << QStringList{u"--vertical"_qs, all} << 12 << 71;
}

void TestSheet::pages()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, pages);
    QFETCH(int, kana);
    // A new folder for each row, so the listing below can demand that the sheet is the one thing
    // in it.
    QTemporaryDir dir;
    const PdfPages::Output run = Sheet(arguments, dir.path());
    QCOMPARE(run.status, 0);
    // Warnings from elsewhere on standard error are let pass here; a message under the program's
    // own name is not. successSaysNothingAndLeavesNothing() is the test that wants no output
    // whatever.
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
    // pdfimages prints two header lines, the column names and a rule, so exactly two lines means
    // that no picture was listed.
    QCOMPARE(QString::fromUtf8(images.out).trimmed().split(u'\n').size(), 2); // the header only
    const QStringList fonts =
        QString::fromUtf8(PdfPages::Run(QStringLiteral("pdffonts"), {pdf}).out)
            .trimmed()
            .split(u'\n');
    // pdffonts has two header lines as well. Without this check a PDF with no fonts would leave
    // the loop below nothing to look at, and the test would pass.
    QVERIFY2(fonts.size() > 2, qPrintable(fonts.join(u'\n')));
    // The pattern reads three neighbouring columns: embedded must be yes, subset may be either,
    // and the Unicode map must be yes. The map is what lets text be read back out of the PDF.
    for (const QString &font : fonts.mid(2))
        QVERIFY2(font.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+\\w+\\s+yes\\s"))),
                 qPrintable(font));
}

void TestSheet::text_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("absent");
    // What both editions print alike. The two edition rows add their own title and the stroke
    // counts of their two kana.
    const QStringList fields{u"くみ"_qs, u"なまえ"_qs, u"がつ"_qs, u"にち"_qs,
                             u"Strokes: KanjiVG (CC BY-SA 3.0)"_qs};
    // カ has 2 strokes and シ has 3. The other edition's name and the romaji must not appear, since
    // --romaji was not given.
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
    // The option comes after the kana, so this also relies on options being accepted behind the
    // other arguments.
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
    // The counts are written out by hand, not taken from the program, so they check what it prints
    // as well as feeding the layout below. ボ has the 4 strokes of ホ and 2 for its voiced mark.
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
    // The order counts here, not just the number of matches: the printed counts must follow the
    // kana as they were given.
    if (!vertical)
        QCOMPARE(PrintedCounts(PdfPages::Text(pdf)), strokes);
    const QList<QImage> rendered = PdfPages::Render(pdf, kDpi);
    // The steps' small squares, fine enough that a stroke outweighs its outline's grey.
    const QList<QImage> fineRendered = PdfPages::Render(pdf, kFineDpi);

    // The test works out the layout for itself from the known counts and the same size and
    // direction, then looks for ink at those places in the rendered pages.
    SheetOptions options;
    options.squareMm = size;
    options.vertical = vertical;
    const SheetLayout layout(strokes, options);
    // Must come before the loop, which uses one index for both lists; a difference ends the test
    // here rather than reading past the end of the shorter one.
    QCOMPARE(rendered.size(), layout.pages().size());
    // The expected side in pixels: 83 for 21 mm, 47 for 12 mm and 157 for 40 mm. The ink limits
    // below are multiples or fractions of it, so they grow with the square.
    const int side = qRound(size / 25.4 * kDpi);

    for (qsizetype p = 0; p < rendered.size(); ++p) {
        const QImage &page = rendered[p];
        const QRect firstModel = ToPixels(layout.pages()[p].first().model, kDpi);
        // An A4 page is about 827 pixels wide at this resolution, so the first model must begin
        // left of pixel 82, or on a vertical sheet end right of pixel 744.
        QVERIFY(vertical ? firstModel.right() > page.width() * 9 / 10
                         : firstModel.left() < page.width() / 10);
        for (const SheetLayout::Kana &kana : layout.pages()[p]) {
            const QString which = QStringLiteral("page %1, kana %2: ").arg(p + 1).arg(kana.index);
            const QRect model = ToPixels(kana.model, kDpi);
            // One pixel of slack, because placing a square on the pixel grid can round its width
            // either way.
            QVERIFY(qAbs(model.width() - side) <= 1);
            // Rows from the left margin down the page; columns from the right margin leftwards.
            if (vertical)
                QVERIFY(model.top() == firstModel.top() && model.right() <= firstModel.right());
            else
                QVERIFY(model.left() == firstModel.left() && model.top() >= firstModel.top());
            // One step square for each stroke. The index counts through the whole sheet, not the
            // page, so it fits strokes directly.
            QVERIFY2(kana.steps.size() == strokes[kana.index], qPrintable(which));
            QVERIFY(kana.tracing.size() == 3);
            QVERIFY2(kana.empty.size() >= 3, qPrintable(which));

            // Every square of the kana goes into one list, so that the outline check below covers
            // them all alike.
            QList<QRect> all{model};
            for (const QList<QRectF> *rects : {&kana.steps, &kana.tracing, &kana.empty}) {
                for (const QRectF &r : *rects)
                    all.append(ToPixels(r, kDpi));
            }
            // The first empty square serves twice: as the one whose outer side must be clear
            // paper, and as the measure of how much ink a square without a kana holds.
            const QRect firstEmpty = ToPixels(kana.empty.first(), kDpi);
            for (const QRect &square : all) {
                const bool isEmpty = square == firstEmpty;
                // On a horizontal sheet the paper is looked for above the square, on a vertical
                // one to its left. The other squares are checked for their outline alone.
                const QString fault =
                    OutlineFault(page, square, isEmpty && !vertical, isEmpty && vertical);
                QVERIFY2(fault.isEmpty(), qPrintable(which + fault));
            }

            // What an empty square shows inside its outline. The comparisons below are made
            // against this, so whatever is printed in every square cancels out.
            const double blank = Ink(page, Inside(firstEmpty));
            // The model must exceed the empty square by twice the side, 166 for a 21 mm square;
            // the next line asks that it be near black too, not just a large grey shape.
            QVERIFY2(Ink(page, Inside(model)) > blank + side * 2, qPrintable(which));
            QVERIFY2(PdfPages::Darkest(page, Inside(model)) < 80, qPrintable(which));

            // Each step holds its new stroke in black (the earlier ones, thin, are followed
            // along their length in tst_sheetlook).
            for (const QRectF &s : kana.steps) {
                // Inside() takes off 2 pixels, which at 300 dpi is only 0.17 mm; 2 more on each
                // side keep the outline from passing for the stroke.
                const QRect step = Inside(ToPixels(s, kFineDpi)).adjusted(2, 2, -2, -2);
                QVERIFY2(PdfPages::Darkest(fineRendered[p], step) < 100, qPrintable(which));
            }

            // Grey, lighter, lightest, and the lightest still plain to see.
            double previous = INFINITY;
            // Starting from infinity, the first square passes whatever its ink. After the loop
            // previous holds the ink of the last and lightest one, which the check below uses.
            for (const QRectF &t : kana.tracing) {
                const double ink = Ink(page, Inside(ToPixels(t, kDpi)));
                QVERIFY2(ink < previous, qPrintable(which + u"tracing not lighter"_qs));
                previous = ink;
            }
            const QRect lightest = Inside(ToPixels(kana.tracing.last(), kDpi));
            QVERIFY2(previous > blank + side / 2.0, qPrintable(which));
            // 204 is 80 % of 255, that is, a grey of 20 %. The lightest kana must have more pixels
            // at least that dark than the empty square has, by over one side's length.
            QVERIFY2(PdfPages::PixelsAtMost(page, lightest, 204) >
                         PdfPages::PixelsAtMost(page, Inside(firstEmpty), 204) + side,
                     qPrintable(which + u"the lightest is lighter than 20 % grey"_qs));
            // An eighth of the side, about 10 for a 21 mm square, allows for the squares falling
            // differently on the pixel grid.
            for (const QRectF &e : kana.empty)
                QVERIFY2(qAbs(Ink(page, Inside(ToPixels(e, kDpi))) - blank) < side / 8.0,
                         qPrintable(which + u"an empty square with ink"_qs));
        }
    }
    // The README's pictures of a page of each edition.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString out = qEnvironmentVariable("SUMIRO_SCREENSHOT_DIR");
    // The tag must match in full, so rows such as "size 26, hiragana" make no picture. With the
    // variable unset the step is skipped.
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
    QStringList options{u"--all"_qs,          u"--size MM"_qs, u"--romaji"_qs,
                        u"--vertical"_qs,     u"--output"_qs,  u"sumiro-sheet.pdf"_qs,
                        u"standard output"_qs};
    for (const BuiltEdition &edition : BuiltEditions()) {
        // The space after the name makes it match as a whole word, not as the start of a longer
        // option.
        options.append(u"--"_qs + edition.name + u' ');
        options.append(u"the "_qs + edition.englishName.toLower() + u" edition"_qs);
    }
    for (const QString &option : options)
        QVERIFY2(out.contains(option), qPrintable(out));
    // Asking for help must not write the default sumiro-sheet.pdf.
    QCOMPARE(Listing(dir.path()), QStringList{});
}

// Kana as input methods, file names and old systems give them, and options with one dash: the
// same sheet as their plain form gives, and nothing said.
void TestSheet::inputForms_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("plain");
    QTest::addRow("voiced marks apart (NFD)")
        << QStringList{u"カ\u3099キ\u3099"_qs} << QStringList{u"ガギ"_qs};
    QTest::addRow("a half-voiced mark apart")
        << QStringList{u"ハ\u309Aホ"_qs} << QStringList{u"パホ"_qs};
    // In half-width text the voiced mark is a character of its own, so these five characters make
    // three kana.
    QTest::addRow("half-width katakana") << QStringList{u"ｶﾞｷﾞｱ"_qs} << QStringList{u"ガギア"_qs};
    QTest::addRow("hiragana, a voiced mark apart")
        << QStringList{u"--hiragana"_qs, u"か\u3099"_qs} << QStringList{u"--hiragana"_qs, u"が"_qs};
    QTest::addRow("-hiragana -all, one dash each")
        << QStringList{u"-hiragana"_qs, u"-all"_qs} << QStringList{u"--hiragana"_qs, u"--all"_qs};
    QTest::addRow("-size 26, one dash") << QStringList{u"-size"_qs, u"26"_qs, u"カ"_qs}
                                        << QStringList{u"--size"_qs, u"26"_qs, u"カ"_qs};
    QTest::addRow("--katakana, the default named")
        << QStringList{u"--katakana"_qs, u"カ"_qs} << QStringList{u"カ"_qs};
}

void TestSheet::inputForms()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, plain);
    QTemporaryDir dir;
    QStringList texts;
    // Both runs write to the same name, so the text is read inside the loop, before the second
    // sheet replaces the first. texts[0] is the form under test and texts[1] the plain one.
    for (const QStringList &given : {arguments, plain}) {
        const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
        const PdfPages::Output run = Sheet(given + QStringList{u"-o"_qs, pdf}, dir.path());
        QCOMPARE(run.status, 0);
        QCOMPARE(QString::fromUtf8(run.err), QString());
        QCOMPARE(run.out, QByteArray());
        texts.append(PdfPages::Text(pdf));
    }
    // Two sheets from which no text could be read would compare equal; this makes sure that there
    // is something to compare.
    QVERIFY(!PrintedCounts(texts[1]).isEmpty());
    QCOMPARE(texts[0], texts[1]);
}

// Run where the session has no runtime folder (cron, su, a container): Qt's platform would warn
// of it and make one in the temporary folder.
void TestSheet::successSaysNothingAndLeavesNothing()
{
    QTemporaryDir dir;
    const QString temporary = dir.filePath(u"tmp"_qs);
    // The folder has to exist before TMPDIR names it. It is empty at the start, so anything found
    // in it later came from the command.
    QVERIFY(QDir().mkpath(temporary));
    QProcess process;
    // The rest of the environment is kept as it is; only the two variables that matter here are
    // changed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"XDG_RUNTIME_DIR"_qs);
    environment.insert(u"TMPDIR"_qs, temporary);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    for (const QStringList &arguments :
         {QStringList{u"カ"_qs}, QStringList{u"--hiragana"_qs, u"か"_qs}}) {
        process.start(QStringLiteral(SUMIRO_SHEET), arguments);
        // waitForFinished returns false after a minute, so a command that hangs fails the test
        // instead of holding it up.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(Listing(temporary), QStringList());
    }
    // Both runs write the default name in the same folder, so the second sheet takes the place of
    // the first and one file is left. The tmp folder is the test's own.
    QCOMPARE(Listing(dir.path()), (QStringList{u"sumiro-sheet.pdf"_qs, u"tmp"_qs}));
}

void TestSheet::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The message has to quote the letter at fault, not the whole argument or the カ before it.
    QTest::addRow("a Latin letter") << QStringList{u"カA"_qs} << u"\"A\""_qs;
    QTest::addRow("a hiragana in the katakana edition")
        << QStringList{u"カか"_qs}
        << u"\"か\" (U+304b) is not one of the 71 katakana: it is a hiragana; for hiragana "
           "sheets, use sumiro-sheet --hiragana"_qs;
    QTest::addRow("a katakana in the hiragana edition")
        << QStringList{u"--hiragana"_qs, u"かカ"_qs}
        << u"\"カ\" (U+30ab) is not one of the 71 hiragana: it is a katakana; for katakana "
           "sheets, use sumiro-sheet --katakana"_qs;
    // The edition is read by the parser that reads the rest: -hiragana is --hiragana.
    QTest::addRow("a katakana after -hiragana")
        << QStringList{u"-hiragana"_qs, u"カ"_qs}
        << u"\"カ\" (U+30ab) is not one of the 71 hiragana: it is a katakana"_qs;
    QTest::addRow("two editions") << QStringList{u"--katakana"_qs, u"--hiragana"_qs, u"カ"_qs}
                                  << u"--katakana and --hiragana: a sheet is of one edition"_qs;
    QTest::addRow("a small kana") << QStringList{u"ャ"_qs} << u"\"ャ\""_qs;
    // This character takes two UTF-16 units, so a message built from a single QChar would quote
    // half of it and not match.
    QTest::addRow("a kanji beyond the first plane") << QStringList{u"𠀋"_qs} << u"\"𠀋\""_qs;
    QTest::addRow("size below 12") << QStringList{u"--size"_qs, u"11.9"_qs, u"カ"_qs}
                                   << u"--size 11.9: the squares must be 12 to 40 mm"_qs;
    QTest::addRow("size above 40")
        << QStringList{u"--size"_qs, u"41"_qs, u"カ"_qs} << u"--size 41:"_qs;
    QTest::addRow("size not a number")
        << QStringList{u"--size"_qs, u"big"_qs, u"カ"_qs} << u"--size big:"_qs;
    // An empty value is shown in quotes, since without them the message would have a hole where
    // the value belongs.
    QTest::addRow("size empty") << QStringList{u"--size="_qs, u"カ"_qs}
                                << u"--size \"\": the squares must be 12 to 40 mm"_qs;
    QTest::addRow("size without its value") << QStringList{u"カ"_qs, u"--size"_qs} << u"size"_qs;
    QTest::addRow("an unknown option") << QStringList{u"--colour"_qs, u"カ"_qs} << u"colour"_qs;
    QTest::addRow("an unknown option, one dash")
        << QStringList{u"-hiragna"_qs, u"カ"_qs} << u"Unknown option 'hiragna'"_qs;
    QTest::addRow("no kana") << QStringList{} << u"no kana"_qs;
    // U+3000 is the full-width space that Japanese input methods type; it is skipped like a plain
    // one, which leaves no kana at all.
    QTest::addRow("only spaces") << QStringList{u"\u3000 "_qs} << u"no kana"_qs;
    QTest::addRow("all and kana") << QStringList{u"--all"_qs, u"カ"_qs} << u"--all"_qs;
    QTest::addRow("--output= with no name")
        << QStringList{u"--output="_qs, u"カ"_qs} << u"--output: no file name given"_qs;
    QTest::addRow("-o with an empty name")
        << QStringList{u"-o"_qs, u""_qs, u"カ"_qs} << u"--output: no file name given"_qs;
}

void TestSheet::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const PdfPages::Output run = Sheet(arguments, dir.path());
    // Status 2 stands for a command line that cannot be used; a sheet that cannot be written gives
    // 1 in the tests below.
    QCOMPARE(run.status, 2);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.startsWith(u"sumiro-sheet: "_qs) && err.contains(message), qPrintable(err));
    // One newline means one line: no usage text or second message after the first.
    QCOMPARE(err.count(u'\n'), 1);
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
    // The causes are the system's own texts for the error numbers EROFS and EFBIG, so the rows
    // also check that the real reason reaches the user.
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
    // Taken once the older sheet is in place and before the fault is set, so an equal listing
    // afterwards means that no file was added or lost.
    const QStringList listed = Listing(out);

    // Both start out empty, and the row fills just one. As optionals they can be ended early
    // below, and they also end by themselves if a check returns from the function.
    std::optional<Faults::UnwritableDirectory> readOnly;
    std::optional<Faults::FileSizeLimit> limit;
    if (fault == Fault::ReadOnlyFolder) {
        readOnly.emplace(out);
        QVERIFY2(readOnly->error().isEmpty(), qPrintable(readOnly->error()));
    } else {
        // 4096 bytes is less than the sheet of all 71 kana needs, so the write fails partway,
        // after some of it may already have gone out. The older sheet was written before the limit
        // was set.
        limit.emplace(4096);
    }
    const PdfPages::Output run = Sheet({u"--all"_qs, u"--output"_qs, pdf}, dir.path());
    // The faults end before anything is checked, so they do not affect the test's own reading.
    // Resetting the one that was not set does nothing.
    limit.reset();
    readOnly.reset();

    QCOMPARE(run.status, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(u"sumiro-sheet: cannot write "_qs + pdf + u": "_qs), qPrintable(err));
    QVERIFY2(err.contains(cause), qPrintable(err));
    // The earlier sheet must survive byte for byte: a failed write may neither cut it short nor
    // replace it.
    QCOMPARE(TestFiles::Read(pdf), before);
    QCOMPARE(Listing(out), listed);
}

// Whom the command runs as. The test process itself stays root, as it has to give files away and
// look at them afterwards.
enum class User
{
    Root,
    Nobody,
    NobodyInUsers, // nobody, with the group users (100) besides
};

// What a row of the target table sets up in its scratch folder.
struct Scene
{
    // The rows name the fields they set, and C++ wants those names in the order of declaration.
    // Moving a field here means reordering the rows that use it.
    QByteArray output{};              // the argument of -o, as the system spells it
    QByteArray target{};              // what the table shows before and after; none: stdout
    QByteArray workingDir{};          // the scratch folder when empty
    bool removeWorkingDir = false;    // removed once the command runs in it
    bool readFifo = false;            // the target is a FIFO with a reader from the start
    QByteArray standardOutput{};      // a file the standard output goes to, else a pipe
    QList<QByteArray> otherFolders{}; // searched for part files too
    QByteArray alsoMade{};            // a file the write makes besides the target
    bool hiragana = false; // a hiragana sheet, which sumiro-sheet has another program write
};
using Setup = std::function<Scene(const QByteArray &dir)>;

namespace {

// Plain numbers, because chown does not ask whether a group of that number has a name on this
// machine.
constexpr gid_t kUsers = 100;
constexpr gid_t kStaff = 50;
// Rows whose write is refused expect these words in their last column, quoted as Contents() shows
// them.
const QByteArray kOlder("an older sheet");

bool MakeFile(const QByteArray &path, mode_t mode, uid_t owner, gid_t group)
{
    // The mode is set last, by chmod, so it holds whatever the umask was at creation; chown may
    // also clear some mode bits, which is a reason to do it first. The result is false as soon as
    // one step fails.
    return TestFiles::Write(QFile::decodeName(path), kOlder) &&
           ::chown(path.constData(), owner, group) == 0 && ::chmod(path.constData(), mode) == 0;
}

// A file of the user's: sheet.pdf with an older sheet in it.
Setup UsersFile(mode_t mode, uid_t owner, gid_t group)
{
    // The lambda runs later, in targets(), once the scratch folder exists. It copies the
    // arguments, which are gone by then.
    return [=](const QByteArray &dir) {
        const QByteArray path = dir + "/sheet.pdf";
        if (!MakeFile(path, mode, owner, group))
            qWarning("cannot make %s", path.constData());
        return Scene{.output = path, .target = path};
    };
}

Setup Fifo(bool withReader)
{
    return [=](const QByteArray &dir) {
        const QByteArray path = dir + "/fifo";
        // The umask takes its bits off this mode. targets() sets 022 before the setup runs, which
        // leaves 0644 as the table expects.
        if (::mkfifo(path.constData(), 0644) != 0)
            qWarning("cannot make the FIFO");
        // The reader is only asked for here; targets() opens it, since it must stay open for as
        // long as the command runs.
        return Scene{.output = path, .target = path, .readFifo = withReader};
    };
}

Setup Device(const QByteArray &path)
{
    return [=](const QByteArray &) {
        // The scratch folder is not used. /dev is searched as well, as a part file made beside the
        // target would lie there.
        return Scene{.output = path, .target = path, .otherFolders = {"/dev"}};
    };
}

// A word for sh that printf turns into bytes, whatever they are.
QByteArray ShellBytes(const QByteArray &bytes)
{
    QByteArray octal;
    // "c" becomes \0143 and the byte 0x83 becomes \0203. The cast matters: where char is signed,
    // 0x83 would come out as a negative number. The next byte starts with its own backslash, so a
    // short number such as \012 cannot run into it.
    for (const char c : bytes)
        octal += "\\0" + QByteArray::number(static_cast<unsigned char>(c), 8);
    // The double quotes keep the shell from splitting the name at spaces. A command substitution
    // drops newlines at the end, so a name must not end in one.
    return "\"$(printf '%b' '" + octal + "')\"";
}

// Every entry under dir, by its bytes.
QList<QByteArray> Entries(const QByteArray &dir)
{
    QList<QByteArray> entries;
    DIR *folder = ::opendir(dir.constData());
    if (!folder)
        return entries;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        entries.append(dir + '/' + name);
        struct stat status = {};
        // lstat again, so that a symlink to a folder is listed but not entered.
        if (::lstat(entries.last().constData(), &status) == 0 && S_ISDIR(status.st_mode))
            entries += Entries(entries.last());
    }
    ::closedir(folder);
    // Sorted by bytes, a folder comes before what it holds, as "/d/a" is the start of "/d/a/x".
    // RemoveTree() relies on this.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Removes dir and all in it by the bytes of their names, which QTemporaryDir cannot do for a name
// that is not valid text.
void RemoveTree(const QByteArray &dir)
{
    // Walked backwards, the contents of a folder go before the folder, which rmdir needs, as it
    // takes only empty ones. dir itself is not in the list and is left to QTemporaryDir.
    for (const QByteArray &entry : Entries(dir) | std::views::reverse) {
        struct stat status = {};
        // A symlink is no folder to lstat, so the link is unlinked and what it names is left
        // alone.
        if (::lstat(entry.constData(), &status) == 0)
            S_ISDIR(status.st_mode) ? ::rmdir(entry.constData()) : ::unlink(entry.constData());
    }
}

} // namespace

// Where -o may point: the command writes into what is no regular file, follows links, keeps a
// file's mode, owner and group, refuses what it must not replace, and says why in the words of
// the real problem; nowhere a part file left. Each row prints its line of the table.
void TestSheet::targets_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<User>("user");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // standard error, <dir> the scratch folder; or nothing
    QTest::addColumn<QString>("after");   // the target as the table shows it, afterwards

    QTest::addRow("a new file") << Setup([](const QByteArray &dir) {
        return Scene{.output = dir + "/new.pdf", .target = dir + "/new.pdf"};
    }) << User::Root << 0 << QString()
                                << u"file 0644 0:0, a whole PDF"_qs;
    QTest::addRow("a device: /dev/null")
        << Device("/dev/null") << User::Root << 0 << QString() << u"device 1,3 0666 0:0"_qs;
    QTest::addRow("a device that is full: /dev/full")
        << Device("/dev/full") << User::Root << 1
        << u"sumiro-sheet: cannot write /dev/full: No space left on device"_qs
        << u"device 1,7 0666 0:0"_qs;
    // The part after "read:" is added by targets(), from what its reader finds in the FIFO once
    // the command has ended.
    QTest::addRow("a FIFO with a reader")
        << Fifo(true) << User::Root << 0 << QString() << u"FIFO 0644 0:0; read: a whole PDF"_qs;
    QTest::addRow("a FIFO with no reader")
        << Fifo(false) << User::Root << 1 << u"sumiro-sheet: <dir>/fifo is a FIFO with no reader"_qs
        << u"FIFO 0644 0:0"_qs;
    QTest::addRow("a symlink to a file in another folder")
        << Setup([](const QByteArray &dir) {
               QDir().mkpath(QFile::decodeName(dir + "/a"));
               QDir().mkpath(QFile::decodeName(dir + "/b"));
               MakeFile(dir + "/b/sheet.pdf", 0644, 0, 0);
               ::symlink("../b/sheet.pdf", (dir + "/a/sheet.pdf").constData());
               // The target is the link, so Describe() shows two things at once: that the link is
               // still a link, and that the sheet arrived in the file it names.
               return Scene{.output = dir + "/a/sheet.pdf", .target = dir + "/a/sheet.pdf"};
           })
        << User::Root << 0 << QString()
        << u"symlink to ../b/sheet.pdf; file 0644 0:0, a whole PDF"_qs;
    QTest::addRow("a symlink to no file yet") << Setup([](const QByteArray &dir) {
        ::symlink("new.pdf", (dir + "/sheet.pdf").constData());
        // The write makes new.pdf besides the link, so it is named in alsoMade; otherwise the
        // check for stray files at the end would count it.
        return Scene{.output = dir + "/sheet.pdf",
                     .target = dir + "/sheet.pdf",
                     .alsoMade = dir + "/new.pdf"};
    }) << User::Root << 0 << QString() << u"symlink to new.pdf; file 0644 0:0, a whole PDF"_qs;
    QTest::addRow("/dev/stdout, a file of the shell's") << Setup([](const QByteArray &dir) {
        MakeFile(dir + "/out.pdf", 0640, 0, 0);
        // Output and target differ here: the command is given /dev/stdout, and the test looks at
        // the file behind it, which must keep its mode 0640.
        return Scene{.output = "/dev/stdout",
                     .target = dir + "/out.pdf",
                     .standardOutput = dir + "/out.pdf"};
    }) << User::Root << 0 << QString() << u"file 0640 0:0, a whole PDF"_qs;
    QTest::addRow("a 0600 file") << UsersFile(0600, 0, 0) << User::Root << 0 << QString()
                                 << u"file 0600 0:0, a whole PDF"_qs;
    QTest::addRow("another's file, of another group, as root")
        << UsersFile(0640, Faults::kNobody, kUsers) << User::Root << 0 << QString()
        << u"file 0640 65534:100, a whole PDF"_qs;
    QTest::addRow("a 0600 file, as its owner")
        << UsersFile(0600, Faults::kNobody, Faults::kNobody) << User::Nobody << 0 << QString()
        << u"file 0600 65534:65534, a whole PDF"_qs;
    // The group 100 can be kept because the command runs with it as an additional group; the next
    // row has a group that nobody lacks.
    QTest::addRow("a file of a group its owner is in, as its owner")
        << UsersFile(0664, Faults::kNobody, kUsers) << User::NobodyInUsers << 0 << QString()
        << u"file 0664 65534:100, a whole PDF"_qs;
    // No user may give a file a group of which it is no member: the file takes the user's.
    QTest::addRow("a file of a group its owner is not in, as its owner")
        << UsersFile(0664, Faults::kNobody, kStaff) << User::Nobody << 0 << QString()
        << u"file 0664 65534:65534, a whole PDF"_qs;
    // Root could write to the file in spite of its mode, so the refusal has to come from the
    // program itself.
    QTest::addRow("a read-only file") << UsersFile(0444, 0, 0) << User::Root << 1
                                      << u"sumiro-sheet: <dir>/sheet.pdf is read-only"_qs
                                      << u"file 0444 0:0, \"an older sheet\""_qs;
    // The folder would let nobody rename a file over it; the file is not nobody's to write.
    QTest::addRow("another's file, as a user") << UsersFile(0644, 0, 0) << User::Nobody << 1
                                               << u"sumiro-sheet: <dir>/sheet.pdf is read-only"_qs
                                               << u"file 0644 0:0, \"an older sheet\""_qs;
    QTest::addRow("a folder") << Setup([](const QByteArray &dir) {
        ::mkdir((dir + "/sheets").constData(), 0755);
        return Scene{.output = dir + "/sheets", .target = dir + "/sheets"};
    }) << User::Root << 1 << u"sumiro-sheet: <dir>/sheets is a folder"_qs
                              << u"folder 0755 0:0"_qs;
    // Shift JIS bytes, as an archive made on Windows names its files.
    QTest::addRow("a name not UTF-8") << Setup([](const QByteArray &dir) {
        const QByteArray path = dir + "/\x83\x4a\x83\x5e.pdf";
        return Scene{.output = path, .target = path};
    }) << User::Root << 0 << QString() << u"file 0644 0:0, a whole PDF"_qs;
    QTest::addRow("a name not UTF-8, for the hiragana edition's program")
        << Setup([](const QByteArray &dir) {
               const QByteArray path = dir + "/\x82\xa9\x82\xc8.pdf";
               return Scene{.output = path, .target = path, .hiragana = true};
           })
        << User::Root << 0 << QString() << u"file 0644 0:0, a whole PDF"_qs;
    QTest::addRow("the current folder removed")
        << Setup([](const QByteArray &dir) {
               ::mkdir((dir + "/gone").constData(), 0755);
               // The output is a relative name, which has no folder left to be in. The root folder
               // is searched too, in case a part file ended up there.
               return Scene{.output = "sheet.pdf",
                            .target = dir + "/gone/sheet.pdf",
                            .workingDir = dir + "/gone",
                            .removeWorkingDir = true,
                            .otherFolders = {"/"}};
           })
        << User::Root << 1
        << u"sumiro-sheet: cannot write sheet.pdf: the current folder has been removed"_qs
        << u"none"_qs;
    // With no target set, targets() judges what came through the pipe instead of a file.
    QTest::addRow("the standard output: -")
        << Setup([](const QByteArray &) { return Scene{.output = "-"}; }) << User::Root << 0
        << QString() << u"standard output: a whole PDF"_qs;
}

void TestSheet::targets()
{
    QFETCH(Setup, setup);
    QFETCH(User, user);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, after);
    if (::geteuid() != 0)
        QSKIP("the table's owners and groups are given as root");
    // Nobody runs a copy of the program that it can reach: the build tree may lie in a folder
    // only its owner can enter, as a checkout in root's home does.
    std::optional<Faults::CopyForAnyone> copy;
    QByteArray program = SUMIRO_SHEET;
    if (user != User::Root) {
        // The optional keeps the copy until the test function ends, so it is still there while the
        // command runs.
        copy.emplace(QStringList{QStringLiteral(SUMIRO_SHEET)});
        QVERIFY2(copy->error().isEmpty(), qPrintable(copy->error()));
        program = QFile::encodeName(copy->pathOf(QStringLiteral(SUMIRO_SHEET)));
    }
    // With 022 a new file comes out as 0644, as the table says, whatever mask the test was started
    // with. The mask belongs to the whole process and is inherited by the command, so the guard
    // puts the old one back.
    const mode_t savedMask = ::umask(022);
    const auto restoreMask = qScopeGuard([&] { ::umask(savedMask); });
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QByteArray dir = QFile::encodeName(scratch.path());
    // Declared after scratch, so it runs first when the function ends: the odd names are gone by
    // the time QTemporaryDir removes the folder.
    const auto removeAll = qScopeGuard([&] { RemoveTree(dir); });
    // Open to nobody too, who must be able to put a part file beside a file of its own.
    QVERIFY(::chmod(dir.constData(), 0777) == 0);
    // Must follow the umask and the chmod of the folder, as the files it makes depend on both.
    const Scene scene = setup(dir);
    const QByteArray workingDir = scene.workingDir.isEmpty() ? dir : scene.workingDir;
    const QString before = scene.target.isEmpty() ? u"standard output"_qs : Describe(scene.target);
    // Taken after the setup, so the files of the scene itself do not count as new at the end.
    const QList<QByteArray> entriesBefore = Entries(dir);

    int reader = -1;
    if (scene.readFifo) {
        // Read only once the command has ended: one kana's sheet fits a FIFO's buffer.
        reader = ::open(scene.target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
    }
    // A guard, since a failing check returns from the middle of the function.
    const auto closeReader = qScopeGuard([&] {
        if (reader >= 0)
            ::close(reader);
    });

    QProcess process;
    process.setWorkingDirectory(QFile::decodeName(dir));
    // A home of nobody's own, for the font cache.
    QTemporaryDir home;
    QVERIFY(::chown(QFile::encodeName(home.path()).constData(), Faults::kNobody, Faults::kNobody) ==
            0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (user != User::Root)
        environment.insert(u"HOME"_qs, home.path());
    process.setProcessEnvironment(environment);
    if (!scene.standardOutput.isEmpty())
        process.setStandardOutputFile(QFile::decodeName(scene.standardOutput));
    // This runs in the child between fork and exec, so the change of user touches the command
    // alone. Only calls allowed after a fork belong here.
    process.setChildProcessModifier([user] {
        if (user == User::Nobody)
            Faults::BecomeNobody(nullptr, 0);
        else if (user == User::NobodyInUsers)
            Faults::BecomeNobody(&kUsers, 1);
    });
    // Through sh, which hands the command the name's bytes as they are, and removes the folder
    // it is in when the row says so.
    QByteArray command = "cd " + ShellBytes(workingDir) + " && ";
    // The shell enters the folder first and then removes it, so the command starts in a folder
    // that no longer has a name.
    if (scene.removeWorkingDir)
        command += "rmdir " + ShellBytes(workingDir) + " && ";
    // exec puts the command in the shell's place, so the exit code and any crash seen below are
    // its own. The && before it means that it does not run at all if a step fails.
    command += "exec " + ShellBytes(program) + " -o " + ShellBytes(scene.output) +
               (scene.hiragana ? " --hiragana " + ShellBytes("か") : ' ' + ShellBytes("カ"));
    // ShellBytes() leaves pure ASCII, so turning the command into a QString and back changes
    // nothing in it.
    process.start(u"/bin/sh"_qs, {u"-c"_qs, QString::fromLatin1(command)});
    QVERIFY2(process.waitForFinished(60000), "the command did not end");
    // A command ended by a signal has no exit code of its own, so this is ruled out before the
    // code is compared.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QByteArray out = process.readAllStandardOutput();
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();

    QString now =
        scene.target.isEmpty() ? u"standard output: "_qs + Contents(out) : Describe(scene.target);
    if (reader >= 0) {
        QByteArray read;
        char buffer[65536];
        // The command has ended and closed its end, so read gives what is in the buffer and then
        // 0, which stops the loop.
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            read.append(buffer, n);
        now += u"; read: "_qs + Contents(read);
    }
    // Printed before the comparisons, so a row that fails still shows its line.
    qInfo().noquote() << QStringLiteral("target table | %1 | before: %2 | after: %3 | exit %4%5")
                             .arg(QString::fromUtf8(QTest::currentDataTag()), before, now)
                             .arg(process.exitCode())
                             .arg(err.isEmpty() ? QString() : u", "_qs + err);

    QCOMPARE(process.exitCode(), status);
    QCOMPARE(err, QString(message).replace(u"<dir>"_qs, scratch.path()));
    // When the sheet goes to a file, nothing may appear on the standard output as well. Rows that
    // send the standard output somewhere of their own are left out.
    if (!scene.target.isEmpty() && scene.standardOutput.isEmpty())
        QCOMPARE(out, QByteArray());
    QCOMPARE(now, after);
    QStringList parts;
    CollectParts(dir, true, parts);
    // These folders are searched without going below them, as they belong to the system and are
    // not the test's own.
    for (const QByteArray &other : scene.otherFolders)
        CollectParts(other, false, parts);
    QCOMPARE(parts, QStringList());
    // Nothing new but the target, under the very bytes of its name.
    QList<QByteArray> made = Entries(dir);
    for (const QByteArray &entry : entriesBefore)
        made.removeOne(entry);
    // removeOne does nothing when the entry is not there, so this also suits targets that existed
    // before, lie outside the scratch folder or were not made.
    made.removeOne(scene.target);
    made.removeOne(scene.alsoMade);
    QCOMPARE(made, QList<QByteArray>());
}

SUMIRO_TEST_MAIN(TestSheet, QGuiApplication)

#include "tst_sheet.moc"
