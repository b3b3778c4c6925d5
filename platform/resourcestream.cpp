#include "resourcestream.h"

#include "exception.h"
#include "filewriter.h"

#include <cstring>

TResourceStream::TResourceStream(const QString &prefix, const QString &name)
    : m_resource(prefix + QLatin1Char('/') + name.toUpper())
{
    // A compressed entry would have to be unpacked into a copy; the build stores none.
    if (!m_resource.isValid() || !m_resource.data() ||
        m_resource.compressionAlgorithm() != QResource::NoCompression)
        throw Exception(QStringLiteral("%1 リソースが見つかりません").arg(name));
    m_bytes = QByteArrayView(m_resource.data(), m_resource.size());
}

qint64 TResourceStream::Read(char *buffer, qint64 count)
{
    const qint64 n = qBound<qint64>(0, count, Size() - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

FileHandle TResourceStream::SaveToFile(const QString &fileName) const
{
    // The clips' files are the program's own, written where it runs.
    return WriteFileReplacing(fileName, m_bytes, ReplacingFile::OwnName);
}
