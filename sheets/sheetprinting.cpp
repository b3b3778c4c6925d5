#include "sheetprinting.h"

#include "application.h"
#include "exception.h"
#include "kanatable.h"
#include "practicesheet.h"
#include "printersystem.h"
#include "sheetpdf.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace SheetPrinting {

namespace {

QString KanaOf(int clipNumber)
{
    return QString(QChar(KanaRowOf(clipNumber).kana));
}

PracticeSheet PageOf(int clipNumber, QPageSize::PageSizeId paper)
{
    SheetOptions options;
    options.fillPage = true;
    options.paper = paper;
    return PracticeSheet({clipNumber}, options);
}

// A size of the printer's own, which no layout knows, is taken as A4.
QPageSize::PageSizeId PaperOf(const QPrinter &printer)
{
    const QPageSize::PageSizeId paper = printer.pageLayout().pageSize().id();
    return paper == QPageSize::Custom ? QPageSize::A4 : paper;
}

// The user's documents; not the folder the program runs in, which from the desktop is its cache.
QString StartFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void OfferSave(QWidget &parent, int clipNumber, QPageSize::PageSizeId paper, const QString &message)
{
    if (Application::ShowErrorOffering(message, QStringLiteral("PDFに保存...")))
        Save(parent, clipNumber, paper);
}

} // namespace

QString JobTitle(int clipNumber)
{
    return KanaOf(clipNumber) + QStringLiteral(" の れんしゅう");
}

QString SuggestedFileName(int clipNumber)
{
    return QStringLiteral("れんしゅう-%1.pdf").arg(KanaOf(clipNumber));
}

void PrintOn(QPrinter &printer, int clipNumber)
{
    const PracticeSheet sheet = PageOf(clipNumber, PaperOf(printer));
    // Qt's PDF printer writes straight into the chosen file: a write that fails half-way would
    // leave the user's file cut off.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        WriteSheetPdf(sheet, printer.outputFileName());
        return;
    }
    printer.setFullPage(true);
    printer.setDocName(JobTitle(clipNumber));
    QString cause;
    try {
        sheet.print(printer);
        cause = PrinterSystem::JobRefusal();
    } catch (const Exception &e) {
        cause = e.message();
    }
    if (!cause.isEmpty())
        throw Exception(
            QStringLiteral("\"%1\" で印刷できません。%2").arg(printer.printerName(), cause));
}

void Print(QWidget &parent, int clipNumber)
{
    // Without a printer Qt's dialog would offer only a PDF file in the home folder, unasked.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        OfferSave(parent, clipNumber, QPageSize::A4,
                  QStringLiteral("印刷できません。%1").arg(PrinterSystem::NoPrinterReason()));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(JobTitle(clipNumber));
    QPrintDialog dialog(&printer, &parent);
    dialog.setObjectName(QStringLiteral("sheetPrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        PrintOn(printer, clipNumber);
    } catch (const Exception &e) {
        OfferSave(parent, clipNumber, PaperOf(printer), e.message());
    }
}

void Save(QWidget &parent, int clipNumber, QPageSize::PageSizeId paper)
{
    QFileDialog dialog(&parent, QStringLiteral("練習シートをPDFに保存"), StartFolder(),
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setObjectName(QStringLiteral("sheetSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(SuggestedFileName(clipNumber));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    // Some systems' own dialogs leave a bare name bare.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    WriteSheetPdf(PageOf(clipNumber, paper), fileName);
}

} // namespace SheetPrinting
