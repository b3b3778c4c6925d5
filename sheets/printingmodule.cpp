// The printing module: the print dialog and the printer from Qt's print support, and what the
// system's printing tells beyond them.
#include "printersystem.h"
#include "systemprinting.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Lets the user set up a printer in Qt's dialog and hands the result back as a job to paint on.
// The exported function gives out one DialogPrinting, whose ask() makes a DialogJob, lets the
// dialog fill in that job's own QPrinter and returns the job only when accepted. Paper, file name
// and device are then read from that same printer.
class DialogJob final : public PrintJob
{
public:
    explicit DialogJob(const QString &title) : m_title(title) { m_printer.setDocName(title); }

    QPrinter &printer() { return m_printer; }

    QPageSize::PageSizeId paper() const override { return m_printer.pageLayout().pageSize().id(); }

    QString fileName() const override
    {
        return m_printer.outputFormat() == QPrinter::PdfFormat ? m_printer.outputFileName()
                                                               : QString();
    }

    QString printerName() const override { return m_printer.printerName(); }

    QPagedPaintDevice &device() override
    {
        // Puts the origin at the paper's corner, not the printable area's, so positions measured
        // from the paper's edge hold.
        m_printer.setFullPage(true);
        m_printer.setDocName(m_title);
        return m_printer;
    }

    QString refusal() const override { return PrinterSystem::JobRefusal(); }

private:
    QString m_title;
    QPrinter m_printer{QPrinter::HighResolution};
};

class DialogPrinting final : public SystemPrinting
{
public:
    QString noPrinterReason() const override
    {
        return QPrinterInfo::availablePrinters().isEmpty() ? PrinterSystem::NoPrinterReason()
                                                           : QString();
    }

    std::unique_ptr<PrintJob> ask(QWidget &parent, const QString &title) const override
    {
        auto job = std::make_unique<DialogJob>(title);
        // The dialog borrows the job's printer; declared after the job, it is destroyed first.
        QPrintDialog dialog(&job->printer(), &parent);
        dialog.setObjectName(QStringLiteral("sheetPrintDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
        return job;
    }
};

} // namespace

#ifdef _WIN32
#define SUMIRO_PRINTING_EXPORT __declspec(dllexport)
#else
#define SUMIRO_PRINTING_EXPORT __attribute__((visibility("default")))
#endif

// C linkage keeps the symbol unmangled, so it can be looked up by this name.
extern "C" SUMIRO_PRINTING_EXPORT const SystemPrinting *sumiro_system_printing()
{
    // Static, so the pointer outlives the call; callers must not delete it.
    static const DialogPrinting printing;
    return &printing;
}
