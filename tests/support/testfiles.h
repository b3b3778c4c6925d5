#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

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

} // namespace TestFiles
