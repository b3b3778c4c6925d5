#include "sheetcommand.h"

#include <QtGlobal>

#include <csignal>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // Reaching a file-size limit must fail the write, which the command reports, not end it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // A command-line tool: it draws without a display, unless told to use one. Windows always
    // has one, and only its own platform knows the system's fonts.
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    return RunSheetCommand(argc, argv);
}
