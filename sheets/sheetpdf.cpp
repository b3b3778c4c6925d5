#include "sheetpdf.h"

#include "exception.h"
#include "practicesheet.h"
#include "replacingfile.h"

#include <QBuffer>
#include <QPdfWriter>

QByteArray SheetPdf(const PracticeSheet &sheet)
{
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(sheet.heading());
        writer.setCreator(QStringLiteral("sumiro-sheet"));
        sheet.print(writer);
    }
    return pdf;
}

void WriteSheetPdf(const PracticeSheet &sheet, const QString &fileName)
{
    const QByteArray pdf = SheetPdf(sheet);
    ReplacingFile file(fileName);
    if (!file.write(pdf) || !file.commit())
        throw Exception(QStringLiteral("cannot write %1: %2").arg(file.targetPath(), file.error()));
}
