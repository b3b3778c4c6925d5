#pragma once

#include <QPageSize>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QWidget;

// What the window's print asks of the printing module, the one part of the program that links
// Qt's print support and the system's printing (CUPS): a module loaded at the first print, since
// those libraries would cost every start-up their loading and most runs never print. The
// module and the program share nothing but this header and Qt's libraries.

// A print the user has set up in the print dialog.
class PrintJob
{
public:
    virtual ~PrintJob() = default;

    // The paper chosen, Custom for a size of the printer's own.
    virtual QPageSize::PageSizeId paper() const = 0;
    // The file the dialog's PDF choice names; empty for a printer.
    virtual QString fileName() const = 0;
    virtual QString printerName() const = 0;
    // The printer, for the painting: its whole page, the job named by the title asked with. The
    // job goes to the system when the painting ends.
    virtual QPagedPaintDevice &device() = 0;
    // Right after the painting, on the same thread: empty when the system took the job, else
    // its reason, in the system's words.
    virtual QString refusal() const = 0;
};

class SystemPrinting
{
public:
    virtual ~SystemPrinting() = default;

    // Empty when there is a printer to print on; else why not, in the system's words.
    virtual QString noPrinterReason() const = 0;
    // The system's print dialog over parent, for a job of that title; null when the user
    // cancels it.
    virtual std::unique_ptr<PrintJob> ask(QWidget &parent, const QString &title) const = 0;
};

// The module's one entry point, extern "C": its printing, which lives as long as the process.
using SystemPrintingFunction = const SystemPrinting *(*)();
inline constexpr char kSystemPrintingSymbol[] = "sumiro_system_printing";
