#include "filewriter.h"

#include "exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace {

[[noreturn]] void raiseCreateError(const QString &fullPath, const QString &cause)
{
    throw Exception(QStringLiteral("ファイル \"%1\" を作成できません。%2")
                        .arg(QDir::toNativeSeparators(fullPath), cause));
}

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

void WriteFileReplacing(const QString &fileName, QByteArrayView data)
{
    const QFileInfo target(fileName);
    const QString fullPath = target.absoluteFilePath();

    QFile part;
    if (!openNewSibling(part, target.absolutePath(), target.fileName()))
        raiseCreateError(fullPath, part.errorString());

    // A write cut short says nothing of why; the next one fails with the cause.
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = part.write(data.data() + done, data.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    const bool written = done == data.size() && part.flush();
    const QString writeError = part.errorString();
    part.close();
    if (!written || part.error() != QFileDevice::NoError) {
        part.remove();
        raiseCreateError(fullPath, writeError);
    }

    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(part.fileName().toStdU16String()),
                            std::filesystem::path(fullPath.toStdU16String()), ec);
    if (ec) {
        part.remove();
        raiseCreateError(fullPath, QString::fromStdString(ec.message()));
    }
}
