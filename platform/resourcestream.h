#pragma once

#include "filehandle.h"

#include <QByteArrayView>
#include <QResource>
#include <QString>

// A read-only stream over one embedded resource, read in place where the executable's image holds
// it: opening copies nothing.
class TResourceStream final
{
    Q_DISABLE_COPY_MOVE(TResourceStream)

public:
    // Looks the name up without regard to case (resources are stored under capital names).
    // Throws Exception("<name> リソースが見つかりません") when there is no such resource.
    TResourceStream(const QString &prefix, const QString &name);

    qint64 Size() const { return m_bytes.size(); }
    qint64 Position() const { return m_position; }
    void Seek(qint64 position) { m_position = qBound<qint64>(0, position, Size()); }
    qint64 Read(char *buffer, qint64 count);
    QByteArrayView Memory() const { return m_bytes; }

    // Writes the whole resource, from its first byte, whatever the position; returns the file
    // written, open for reading.
    FileHandle SaveToFile(const QString &fileName) const;

private:
    QResource m_resource;
    QByteArrayView m_bytes;
    qint64 m_position = 0;
};
