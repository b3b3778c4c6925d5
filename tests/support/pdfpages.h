#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// PDF files read back with poppler's tools (poppler-utils), and the ink of their rendered pages.
namespace PdfPages {

struct Output
{
    int status = -1; // -1 when the program could not run
    QByteArray out;
    QByteArray err;
};

// Runs program with arguments in dir and waits for it.
Output Run(const QString &program, const QStringList &arguments, const QString &dir = {});

// pdfinfo's "Pages:" and "Page size:" lines; 0 and empty when it cannot read the file.
int PageCount(const QString &pdf);
QString PageSize(const QString &pdf);
// The text in reading order (pdftotext), empty when it cannot read the file.
QString Text(const QString &pdf);
// Each page rendered in grey at dpi (pdftoppm -gray).
QList<QImage> Render(const QString &pdf, int dpi);

// A rectangle of the page in tenths of a millimetre, as pixels at dpi.
QRect ToPixels(const QRectF &tenthsOfMm, int dpi);

// Sum of darkness (255 - grey) over the rectangle, in whole black pixels.
double Ink(const QImage &page, const QRect &rect);
// Pixels in the rectangle at most as light as grey.
int PixelsAtMost(const QImage &page, const QRect &rect, int grey);
// The darkest grey in the rectangle.
int Darkest(const QImage &page, const QRect &rect);

} // namespace PdfPages
