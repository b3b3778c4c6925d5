#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// File names as the system spells them. On POSIX systems a name is bytes that need be no valid
// UTF-8 (a folder unzipped from an archive made on Windows, a file from an old disk); Qt's own
// conversion makes each such byte U+FFFD, so a name read from the command line would name
// another file. Here a byte outside a valid sequence is carried as the lone surrogate
// U+DC80..U+DCFF, which no valid name holds, and comes back as the same byte. Windows spells
// names in UTF-16 already.
#ifndef Q_OS_WIN
QByteArray SystemName(const QString &name);
QString NameFromSystem(QByteArrayView bytes);
#endif

// Text for the standard streams, any names in it as the system spells them.
QByteArray LocalText(const QString &text);

// The program's arguments, the program's name first, each name as the system spells it.
QStringList ProgramArguments(int argc, char *argv[]);

// Has program do this one's work from this one's arguments (after the program's name), its
// standard streams this one's; returns its exit status. On POSIX systems the process becomes
// program, so the arguments reach it as their very bytes. -1, with the system's words in error,
// when it cannot be run. Needs the application object.
int RunInstead(const QString &program, char *argv[], QString &error);
