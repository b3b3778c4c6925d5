#pragma once

#include <QPageSize>
#include <QString>

class QWidget;

// The window's practice sheet of one kana: a whole page of it, printed through the system's
// print dialog or saved as PDF where the user says. A print that cannot be made (no printer, a
// job the system refuses) is told in the error box, which offers to save the page as PDF
// instead. A dialog the user cancels does nothing.
namespace SheetPrinting {

// The print job's title, as the queue and the printer's panel show it: "ネ の れんしゅう".
QString JobTitle(int clipNumber);
// The name the save dialog suggests, with the kana itself, so that ジ and ヂ differ.
QString SuggestedFileName(int clipNumber);

// Qt's print support and the system's printing are loaded by the first print (a module of the
// program's own); where they cannot be, the error box says so and offers the PDF.
void Print(QWidget &parent, int clipNumber);
// Asks where, then writes the page on paper as PDF; throws Exception.
void Save(QWidget &parent, int clipNumber, QPageSize::PageSizeId paper = QPageSize::A4);

} // namespace SheetPrinting
