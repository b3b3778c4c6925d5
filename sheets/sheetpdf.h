#pragma once

#include <QByteArray>
#include <QString>

class PracticeSheet;

// The sheet as a PDF document: vector pages, its text as text in the embedded font.
QByteArray SheetPdf(const PracticeSheet &sheet);

// Writes the document to fileName whole or not at all (beside it, then renamed over it); throws
// Exception naming the file and the cause.
void WriteSheetPdf(const PracticeSheet &sheet, const QString &fileName);
