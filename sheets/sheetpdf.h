#pragma once

#include <QString>

class FileWriter;
class PracticeSheet;

// The sheet as a PDF document (vector pages, its text as text in the embedded font), written
// page by page into writer, then put in place; throws FileWriteError (an Exception) naming the
// file and the cause.
void WriteSheetPdf(const PracticeSheet &sheet, FileWriter &writer);

// Writes the document to fileName through the program's file writer: put in place whole, flushed
// to the disk first, or written into a device or FIFO; throws FileWriteError (an Exception) naming
// the file and the cause.
void WriteSheetPdf(const PracticeSheet &sheet, const QString &fileName);
