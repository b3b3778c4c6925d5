#pragma once

class QPrinter;
class QWidget;

// The window's practice sheet of one kana: the page sumiro-sheet writes for it, printed through
// the system's print dialog or saved as PDF where the user says. Each throws Exception; a
// dialog the user cancels does nothing.
namespace SheetPrinting {

void Print(QWidget &parent, int clipNumber);
// The printing itself, on a printer already set up.
void PrintOn(QPrinter &printer, int clipNumber);
void Save(QWidget &parent, int clipNumber);

} // namespace SheetPrinting
