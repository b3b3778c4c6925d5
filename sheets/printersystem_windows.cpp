#include "printersystem.h"

namespace PrinterSystem {

QString NoPrinterReason()
{
    return QStringLiteral("プリンターがインストールされていません。");
}

// Windows' print engine tells a job the spooler refused by its end, which the painting reports.
QString JobRefusal()
{
    return {};
}

} // namespace PrinterSystem
