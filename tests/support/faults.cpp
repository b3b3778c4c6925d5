#include "faults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Faults {

void EnterPrivateMountNamespace()
{
    if (geteuid() != 0)
        return;
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        qFatal("cannot enter a private mount namespace: %s", std::strerror(errno));
}

UnwritableDirectory::UnwritableDirectory(const QString &path) : m_path(path)
{
    const QByteArray native = QFile::encodeName(path);
    if (geteuid() != 0) {
        if (chmod(native.constData(), 0555) != 0)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
    if (mount(native.constData(), native.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
              nullptr) != 0)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
    else if (access(native.constData(), W_OK) == 0 || errno != EROFS)
        m_error = QStringLiteral("the directory is still writable");
}

UnwritableDirectory::~UnwritableDirectory()
{
    const QByteArray native = QFile::encodeName(m_path);
    if (m_mounted)
        umount2(native.constData(), MNT_DETACH);
    else
        chmod(native.constData(), 0755);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // Past the limit the kernel sends SIGXFSZ, which would end the test instead of failing the
    // write.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit lowered = m_saved;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
}

HiddenLibrary::HiddenLibrary(const QString &dir, const QString &name)
{
    if (geteuid() != 0) {
        m_error = QStringLiteral("only root can bind a file over a library");
        return;
    }
    static QTemporaryFile empty; // lives as long as any mount over it may
    if (!empty.isOpen() && !empty.open()) {
        m_error = empty.errorString();
        return;
    }
    const QByteArray source = QFile::encodeName(empty.fileName());
    const QStringList files = QDir(dir).entryList({name + u'*'}, QDir::Files | QDir::System);
    for (const QString &file : files) {
        const QByteArray target = QFile::encodeName(QDir(dir).filePath(file));
        if (mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_error =
                QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted << QString::fromLocal8Bit(target);
    }
    if (m_mounted.isEmpty())
        m_error = QStringLiteral("no %1 in %2").arg(name, dir);
}

HiddenLibrary::~HiddenLibrary()
{
    for (const QString &target : std::as_const(m_mounted))
        umount2(QFile::encodeName(target).constData(), MNT_DETACH);
}

} // namespace Faults
