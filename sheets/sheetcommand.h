#pragma once

#include <QStringList>

// The command sumiro-sheet over the edition this program links: parses the arguments, writes the
// sheet and tells the user what went wrong. Returns the exit status: 0, 1 when the file cannot be
// written, 2 for a bad argument. Needs a QGuiApplication.
int RunSheetCommand(const QStringList &arguments);

// The usage text of --help.
QString SheetUsage();
