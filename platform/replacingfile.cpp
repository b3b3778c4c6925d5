#include "replacingfile.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace {

// Opens a file of a fresh name in dir; NewOnly makes the creation exclusive, so nothing planted
// under that name can be opened instead.
bool openNewSibling(QFile &file, const QString &dir, const QString &baseName)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name =
            QStringLiteral("%1/.%2.%3.part")
                .arg(dir, baseName)
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        file.setFileName(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        if (file.error() != QFileDevice::OpenError || !QFileInfo::exists(name))
            return false;
    }
    return false;
}

} // namespace

ReplacingFile::ReplacingFile(const QString &fileName)
{
    const QFileInfo target(fileName);
    m_targetPath = target.absoluteFilePath();
    m_created = openNewSibling(m_part, target.absolutePath(), target.fileName());
    if (!m_created)
        fail(m_part.errorString());
}

ReplacingFile::~ReplacingFile()
{
    if (m_created && !m_committed)
        m_part.remove();
}

bool ReplacingFile::fail(const QString &cause)
{
    if (m_error.isEmpty())
        m_error = cause;
    return false;
}

bool ReplacingFile::write(QByteArrayView data)
{
    if (!m_error.isEmpty())
        return false;
    // A write cut short says nothing of why; the next one fails with the cause.
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = m_part.write(data.data() + done, data.size() - done);
        if (n <= 0)
            return fail(m_part.errorString());
        done += n;
    }
    return true;
}

bool ReplacingFile::seek(qint64 position)
{
    if (!m_error.isEmpty())
        return false;
    return m_part.seek(position) || fail(m_part.errorString());
}

bool ReplacingFile::commit()
{
    if (!m_error.isEmpty())
        return false;
    const bool flushed = m_part.flush();
    const QString flushError = m_part.errorString();
    m_part.close();
    if (!flushed || m_part.error() != QFileDevice::NoError)
        return fail(flushError);

    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(m_part.fileName().toStdU16String()),
                            std::filesystem::path(m_targetPath.toStdU16String()), ec);
    if (ec)
        return fail(QString::fromStdString(ec.message()));
    m_committed = true;
    return true;
}
