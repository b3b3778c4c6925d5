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

} // namespace TestFiles
