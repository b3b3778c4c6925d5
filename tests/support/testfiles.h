#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Small helpers the test programs share.
namespace TestFiles {

// The whole file, or nothing when it cannot be read.
inline QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the whole of bytes to path, over whatever it held; false when it cannot.
inline bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Ends a scratch folder that is the current directory, stepping out of it first: Windows removes
// no folder that a process has as its current one.
inline void LeaveAndRemove(std::optional<QTemporaryDir> &scratch)
{
    QDir::setCurrent(QDir::tempPath());
    scratch.reset();
}

} // namespace TestFiles
