/*
 * Gathers small device writes into a 64 KiB buffer in front of a ReplacingFile and turns the
 * failure that file records into an exception worded in Japanese or English. The constructors and
 * commit() throw, while writeData() answers -1, as a QIODevice must. A writer has to end with
 * commit(): the last gathered bytes reach the file only there. WriteFileReplacing() has all its
 * data at hand and skips the device.
 */
#include "filewriter.h"

#include <QDir>

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;

QString JapaneseMessage(const QString &path, const WriteFailure &failure)
{
    QString cause = failure.cause;
    switch (failure.kind) {
    case WriteFailure::Kind::ReadOnly:
        cause = QStringLiteral("読み取り専用のファイルです");
        break;
    case WriteFailure::Kind::NoReader:
        cause = QStringLiteral("読み出すプログラムのない FIFO です");
        break;
    case WriteFailure::Kind::NoCurrentFolder:
        cause = QStringLiteral("現在のフォルダーが削除されています");
        break;
    case WriteFailure::Kind::NoFileName:
        cause = QStringLiteral("ファイル名がありません");
        break;
    case WriteFailure::Kind::None:
    case WriteFailure::Kind::System:
    case WriteFailure::Kind::Folder:
        break;
    }
    if (path.isEmpty())
        return QStringLiteral("標準出力に書き込めません。%1").arg(cause);
    // Both values go in with one call to arg(), so a path such as a%2.pdf keeps its %2 instead of
    // taking the cause there.
    return QStringLiteral("ファイル \"%1\" を作成できません。%2")
        .arg(QDir::toNativeSeparators(path), cause);
}

} // namespace

// The base is built first, so the message is worded from failure before it is moved into
// m_failure.
FileWriteError::FileWriteError(const QString &path, WriteFailure failure)
    : Exception(JapaneseMessage(path, failure)), m_path(path), m_failure(std::move(failure))
{
}

QString FileWriteError::englishMessage() const
{
    const QString path =
        m_path.isEmpty() ? QStringLiteral("standard output") : QDir::toNativeSeparators(m_path);
    switch (m_failure.kind) {
    case WriteFailure::Kind::Folder:
        return QStringLiteral("%1 is a folder").arg(path);
    case WriteFailure::Kind::ReadOnly:
        return QStringLiteral("%1 is read-only").arg(path);
    case WriteFailure::Kind::NoReader:
        return QStringLiteral("%1 is a FIFO with no reader").arg(path);
    case WriteFailure::Kind::NoCurrentFolder:
        return QStringLiteral("cannot write %1: the current folder has been removed").arg(path);
    case WriteFailure::Kind::NoFileName:
        return QStringLiteral("no file name given");
    case WriteFailure::Kind::None:
    case WriteFailure::Kind::System:
        break;
    }
    return QStringLiteral("cannot write %1: %2").arg(path, m_failure.cause);
}

FileWriter::FileWriter(const QString &fileName, ReplacingFile::Options options)
    : m_file(fileName, options)
{
    if (m_file.failed())
        raise();
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_buffer.reserve(kBufferSize);
}

FileWriter::FileWriter(ReplacingFile::StandardOutput, ReplacingFile::Options options)
    : m_file(ReplacingFile::StandardOutput(), options)
{
    if (m_file.failed())
        raise();
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    m_buffer.reserve(kBufferSize);
}

FileWriter::~FileWriter() = default;

void FileWriter::raise() const
{
    throw FileWriteError(m_file.targetPath(), m_file.failure());
}

bool FileWriter::flushBuffer()
{
    const bool written = m_file.write(m_buffer);
    m_buffer.clear();
    return written;
}

qint64 FileWriter::readData(char *, qint64)
{
    return -1;
}

qint64 FileWriter::writeData(const char *data, qint64 size)
{
    // With 65,000 bytes gathered, 1,000 more would make 66,000, over 65,536, so the 65,000 go out
    // first; a sum of exactly 65,536 still waits.
    if (m_buffer.size() + size > kBufferSize && !flushBuffer()) {
        setErrorString(m_file.failure().cause);
        return -1;
    }
    // The buffer is empty by now, since any gathered byte would have pushed the sum over the
    // limit, so writing past it keeps the order.
    if (size >= kBufferSize) {
        if (!m_file.write(QByteArrayView(data, size))) {
            setErrorString(m_file.failure().cause);
            return -1;
        }
        return size;
    }
    m_buffer.append(data, size);
    return size;
}

void FileWriter::commit()
{
    // A failed flush keeps m_file.commit() from running, so a file lacking its last bytes is not
    // put in place.
    if (!flushBuffer() || !m_file.commit())
        raise();
    close();
}

FileHandle WriteFileReplacing(const QString &fileName, QByteArrayView data,
                              ReplacingFile::Options options)
{
    ReplacingFile file(fileName, options | ReplacingFile::ReadBack);
    if (!file.write(data) || !file.commit())
        throw FileWriteError(file.targetPath(), file.failure());
    return file.takeHandle();
}
