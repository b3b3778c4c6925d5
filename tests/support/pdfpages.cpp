/*
 * Runs command-line PDF tools and turns their output into text, numbers and images that tests can
 * compare. Run is the one place where a process is started; the functions that take a PDF path
 * parse what it captured or load the files the tool wrote. The measuring functions work on the
 * rendered pages, reading one byte per pixel, so they need 8-bit greyscale images such as Render
 * returns.
 */
#include "pdfpages.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

namespace PdfPages {

Output Run(const QString &program, const QStringList &arguments, const QString &dir)
{
    QProcess process;
    if (!dir.isEmpty())
        process.setWorkingDirectory(dir);
    process.start(program, arguments);
    Output output;
    // False after two minutes, and also when the program never started; both return the default
    // status of -1 with no output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return output;
    }
    output.out = process.readAllStandardOutput();
    output.err = process.readAllStandardError();
    // A crash has no meaningful exit code, so it gives -1 as well, but what the program printed is
    // kept.
    output.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return output;
}

namespace {

// Finds the first line that starts with key and returns the rest without its padding: "Pages:   3"
// gives "3". A failed run prints no such line, so the result is empty and PageCount turns it into
// 0.
QString InfoLine(const QString &pdf, QLatin1StringView key)
{
    const Output info = Run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : QString::fromUtf8(info.out).split(u'\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    }
    return {};
}

} // namespace

int PageCount(const QString &pdf)
{
    return InfoLine(pdf, QLatin1StringView("Pages:")).toInt();
}

QString PageSize(const QString &pdf)
{
    return InfoLine(pdf, QLatin1StringView("Page size:"));
}

QString Text(const QString &pdf)
{
    // The "-" makes pdftotext write to standard output, where Run captures it, instead of to a
    // file beside the PDF.
    return QString::fromUtf8(Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out);
}

QList<QImage> Render(const QString &pdf, int dpi)
{
    // The folder goes when the function returns, so every page is loaded into memory before that.
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi), pdf, prefix});
    QList<QImage> pages;
    QStringList names = QDir(dir.path()).entryList({QStringLiteral("page-*.pgm")}, QDir::Files);
    // pdftoppm pads the numbers to the same width, so the names sort in page order.
    std::sort(names.begin(), names.end());
    for (const QString &name : names)
        pages.append(QImage(dir.filePath(name)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

QRect ToPixels(const QRectF &tenthsOfMm, int dpi)
{
    // An inch is 254 tenths of a millimetre. At 127 dpi the scale is 0.5, so a width of 100 tenths
    // becomes 50 pixels; toRect rounds to whole pixels.
    const double scale = dpi / 254.0;
    return QRectF(tenthsOfMm.topLeft() * scale, tenthsOfMm.size() * scale).toRect();
}

double Ink(const QImage &page, const QRect &rect)
{
    // Clipping keeps the scan-line reads inside the image. A rectangle wholly off the page becomes
    // empty and the loops do not run, so the result is 0.
    const QRect r = rect.intersected(page.rect());
    double ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar *line = page.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            ink += 255 - line[x];
    }
    // A pixel of grey 0 and one of grey 204 add 255 + 51 = 306, which is 1.2 black pixels.
    return ink / 255;
}

int PixelsAtMost(const QImage &page, const QRect &rect, int grey)
{
    const QRect r = rect.intersected(page.rect());
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar *line = page.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            count += line[x] <= grey;
    }
    return count;
}

int Darkest(const QImage &page, const QRect &rect)
{
    const QRect r = rect.intersected(page.rect());
    // Starts at white, which is also the answer for a rectangle off the page.
    int darkest = 255;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar *line = page.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            darkest = std::min<int>(darkest, line[x]);
    }
    return darkest;
}

} // namespace PdfPages
