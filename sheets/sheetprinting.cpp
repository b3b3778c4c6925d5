#include "sheetprinting.h"

#include "kanatable.h"
#include "practicesheet.h"
#include "sheetpdf.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace SheetPrinting {

namespace {

PracticeSheet SheetOf(int clipNumber)
{
    return PracticeSheet({clipNumber}, SheetOptions());
}

} // namespace

void PrintOn(QPrinter &printer, int clipNumber)
{
    const PracticeSheet sheet = SheetOf(clipNumber);
    printer.setFullPage(true);
    printer.setDocName(sheet.heading());
    sheet.print(printer);
}

void Print(QWidget &parent, int clipNumber)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &parent);
    dialog.setObjectName(QStringLiteral("sheetPrintDialog"));
    if (dialog.exec() == QDialog::Accepted)
        PrintOn(printer, clipNumber);
}

void Save(QWidget &parent, int clipNumber)
{
    const QString suggested =
        QDir::current().filePath(QStringLiteral("sumiro-sheet-%1.pdf")
                                     .arg(QString::fromLatin1(KanaRowOf(clipNumber).reading)));
    const QString fileName = QFileDialog::getSaveFileName(
        &parent, QStringLiteral("練習シートをPDFに保存"), suggested, QStringLiteral("PDF (*.pdf)"));
    if (!fileName.isEmpty())
        WriteSheetPdf(SheetOf(clipNumber), fileName);
}

} // namespace SheetPrinting
