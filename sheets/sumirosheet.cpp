#include "sheetcommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

#ifdef SUMIRO_SHEET_HIRAGANA_PROGRAM
bool Asked(int argc, char *argv[], const char *option)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

// Each program holds the table and strokes of one edition: the hiragana sheet is written by the
// hiragana edition's sheet program, which lies with the playback engine.
int RunHiraganaProgram(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    const QString program = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/" SUMIRO_SHEET_HIRAGANA_PROGRAM));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, QCoreApplication::arguments().mid(1));
    if (!process.waitForFinished(-1)) {
        std::fprintf(stderr, "sumiro-sheet: cannot run %s: %s\n", qPrintable(program),
                     qPrintable(process.errorString()));
        return 1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // Reaching a file-size limit must fail the write, which the command reports, not end it.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SUMIRO_SHEET_HIRAGANA_PROGRAM
    if (Asked(argc, argv, "--hiragana"))
        return RunHiraganaProgram(argc, argv);
#endif
        // A command-line tool: it draws without a display, unless told to use one. Windows always
        // has one, and only its own platform knows the system's fonts.
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    const QGuiApplication application(argc, argv);
    return RunSheetCommand(QCoreApplication::arguments());
}
