#include "printersystem.h"

#include <cups/cups.h>

namespace {

bool LastRequestFailed()
{
    return cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

QString LastErrorText()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

namespace PrinterSystem {

QString NoPrinterReason()
{
    cups_dest_t *destinations = nullptr;
    cupsFreeDests(cupsGetDests2(CUPS_HTTP_DEFAULT, &destinations), destinations);
    // A scheduler without queues answers with "not found".
    if (LastRequestFailed() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        return QStringLiteral("印刷システム (CUPS) に接続できません。%1").arg(LastErrorText());
    return QStringLiteral("プリンターが登録されていません。");
}

// Qt's CUPS backend hands the job over with cupsPrintFile and drops its answer, which is still
// the thread's last CUPS error.
QString JobRefusal()
{
    return LastRequestFailed() ? LastErrorText() : QString();
}

} // namespace PrinterSystem
