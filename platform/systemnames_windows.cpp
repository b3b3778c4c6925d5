// Windows: names are UTF-16 already, and so is the command line the system keeps.
#include "systemnames.h"

#include <QProcess>

#include <qt_windows.h>

#include <shellapi.h>

QByteArray LocalText(const QString &text)
{
    return text.toLocal8Bit();
}

QStringList ProgramArguments(int, char *[])
{
    QStringList arguments;
    int count = 0;
    // The parameters go unused: the system's command line is split anew, into one block that a
    // single LocalFree releases.
    wchar_t **words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!words)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.append(QString::fromWCharArray(words[i]));
    ::LocalFree(words);
    return arguments;
}

int RunInstead(const QString &program, char *[], QString &error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    // mid(1) drops this program's own name, leaving only its arguments.
    process.start(program, ProgramArguments(0, nullptr).mid(1));
    // Waits without a time limit; false also when the program could not be started.
    if (!process.waitForFinished(-1)) {
        error = process.errorString();
        return -1;
    }
    // A crashed program has no meaningful exit code, so it counts as 1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
}
