#include "sheetprinting.h"

#include "application.h"
#include "exception.h"
#include "kanatable.h"
#include "practicesheet.h"
#include "runtimemodule.h"
#include "sheetpdf.h"
#include "systemprinting.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
QPageSize::PageSizeId PaperOf(const PrintJob &job)
{
    const QPageSize::PageSizeId paper = job.paper();
    return paper == QPageSize::Custom ? QPageSize::A4 : paper;
}

// Loaded at the first print, and tried again at the next one while it cannot be.
const SystemPrinting *LoadedPrinting(QString &error)
{
    static const SystemPrinting *printing = nullptr;
    if (!printing) {
        if (const auto entry = reinterpret_cast<SystemPrintingFunction>(
                RuntimeModule::Load(QStringLiteral("sumiro-print"), kSystemPrintingSymbol, error)))
            printing = entry();
    }
    return printing;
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

// No print can be made at all, for that reason.
void OfferSaveInstead(QWidget &parent, int clipNumber, const QString &reason)
{
    OfferSave(parent, clipNumber, QPageSize::A4, QStringLiteral("印刷できません。%1").arg(reason));
}

// The printing itself, on a printer the print dialog has set up: on its paper, and for a print
// to file through the program's own file writing. Throws Exception.
void PrintOn(PrintJob &job, int clipNumber)
{
    const PracticeSheet sheet = PageOf(clipNumber, PaperOf(job));
    // Qt's PDF printer writes straight into the chosen file: a write that fails half-way would
    // leave the user's file cut off.
    if (!job.fileName().isEmpty()) {
        WriteSheetPdf(sheet, job.fileName());
        return;
    }
    QString cause;
    try {
        sheet.print(job.device());
        cause = job.refusal();
    } catch (const Exception &e) {
        cause = e.message();
    }
    if (!cause.isEmpty())
        throw Exception(
            QStringLiteral("\"%1\" で印刷できません。%2").arg(job.printerName(), cause));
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

void Print(QWidget &parent, int clipNumber)
{
    QString error;
    const SystemPrinting *printing = LoadedPrinting(error);
    if (!printing) {
        OfferSaveInstead(
            parent, clipNumber,
            QStringLiteral("印刷の部品 (sumiro-print) を読み込めません。%1").arg(error));
        return;
    }
    // Without a printer Qt's dialog would offer only a PDF file in the home folder, unasked.
    if (const QString reason = printing->noPrinterReason(); !reason.isEmpty()) {
        OfferSaveInstead(parent, clipNumber, reason);
        return;
    }
    const std::unique_ptr<PrintJob> job = printing->ask(parent, JobTitle(clipNumber));
    if (!job)
        return;
    try {
        PrintOn(*job, clipNumber);
    } catch (const Exception &e) {
        OfferSave(parent, clipNumber, PaperOf(*job), e.message());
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
