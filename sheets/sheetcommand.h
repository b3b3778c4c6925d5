#pragma once

#include <QString>

// The command sumiro-sheet over the edition this program links, from main: parses the
// arguments (the edition with the rest, as one parser reads them), has the program of another
// edition write that edition's sheet, or writes the sheet itself; tells the user what went wrong
// and prints nothing on success. Returns the exit status: 0, 1 when the file cannot be written,
// 2 for a bad argument. Makes the program's QGuiApplication.
int RunSheetCommand(int argc, char *argv[]);

// The usage text of --help.
QString SheetUsage();
