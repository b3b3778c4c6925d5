#include "cachefolder.h"

#include <QDir>
#include <QFile>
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

// The user's cache folder as the system spells it: a HOME or XDG_CACHE_HOME whose bytes are no
// valid text would not survive a trip through QString.
fs::path userCacheFolder()
{
#ifdef Q_OS_UNIX
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    if (xdg.startsWith('/'))
        return fs::path(xdg.toStdString());
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return fs::path(home.toStdString()) / ".cache";
#endif
#ifdef Q_OS_WIN
    // Windows keeps what a program can make again in the user's local application data.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
#endif
    return cache.isEmpty() ? fs::path() : fs::path(QDir::cleanPath(cache).toStdU16String());
}

// For messages: as well as the name reads as text.
QString displayName(const fs::path &path)
{
#ifdef Q_OS_UNIX
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#else
    return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
#endif
}

} // namespace

QString EnterCacheFolder(const QString &name)
{
    const fs::path cache = userCacheFolder();
    if (cache.empty())
        return QStringLiteral("cannot make the cache folder: the user's cache folder is unknown");
    const fs::path path = (cache / name.toStdU16String()).lexically_normal();
    // "a/b/" normalises to "a/b/", which mkdir takes, but the message shows it without.
    const fs::path folder = path.has_filename() ? path : path.parent_path();
    std::error_code ec = makeFolders(folder);
    if (!ec)
        fs::current_path(folder, ec);
    if (ec) {
        return QStringLiteral("cannot make the cache folder %1: %2")
            .arg(displayName(folder), QString::fromStdString(ec.message()));
    }
    return {};
}
