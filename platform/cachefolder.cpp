#include "cachefolder.h"

#include <QDir>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

// Made private from the start, not after, where the system has modes.
bool makePrivateFolder(const fs::path &path, std::error_code &ec)
{
#ifdef Q_OS_UNIX
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    ec.assign(errno, std::generic_category());
    return false;
#else
    return fs::create_directory(path, ec);
#endif
}

std::error_code makeFolders(const fs::path &path)
{
    std::error_code ec;
    if (makePrivateFolder(path, ec))
        return {};
    if (ec == std::errc::file_exists) {
        std::error_code statError;
        return fs::is_directory(path, statError) ? std::error_code() : ec;
    }
    if (ec != std::errc::no_such_file_or_directory || path.parent_path() == path)
        return ec;
    if (const std::error_code parentError = makeFolders(path.parent_path()))
        return parentError;
    return makePrivateFolder(path, ec) ? std::error_code() : ec;
}

} // namespace

QString EnterCacheFolder(const QString &name)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QStringLiteral("cannot make the cache folder: the user's cache folder is unknown");
    const QString folder = QDir::cleanPath(cache + u'/' + name);
    const fs::path path(folder.toStdU16String());
    std::error_code ec = makeFolders(path);
    if (!ec)
        fs::current_path(path, ec);
    if (ec) {
        return QStringLiteral("cannot make the cache folder %1: %2")
            .arg(QDir::toNativeSeparators(folder), QString::fromStdString(ec.message()));
    }
    return {};
}
