#include "sheetpdf.h"

#include "filewriter.h"
#include "practicesheet.h"

#include <QPdfWriter>

void WriteSheetPdf(const PracticeSheet &sheet, FileWriter &writer)
{
    {
        // Each page goes to the writer as it is done, so that a long list takes no more memory
        // than a short one.
        QPdfWriter pdf(&writer);
        pdf.setTitle(sheet.heading());
        pdf.setCreator(QStringLiteral("sumiro-sheet"));
        sheet.print(pdf);
    }
    writer.commit();
}

void WriteSheetPdf(const PracticeSheet &sheet, const QString &fileName)
{
    FileWriter writer(fileName);
    WriteSheetPdf(sheet, writer);
}
