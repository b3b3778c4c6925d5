#include "replacingfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString causeOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// ".<name>.<8 hex digits>.part", as the part files of name are made.
bool isPartOf(const char *entry, QByteArrayView name)
{
    const QByteArrayView e(entry, qsizetype(std::strlen(entry)));
    constexpr qsizetype kHex = 8;
    if (e.size() != 1 + name.size() + 1 + kHex + 5 || !e.startsWith('.') ||
        e.sliced(1, name.size()) != name || e.at(1 + name.size()) != '.' || !e.endsWith(".part"))
        return false;
    for (const char c : e.sliced(2 + name.size(), kHex)) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// A run killed between creating its part file and the rename leaves the file behind; only the
// destructor of a run that goes on removes its own. Those of this name that no write can still
// be making go now.
void removeStaleParts(const QByteArray &dir, QByteArrayView name)
{
    DIR *folder = ::opendir(dir.constData());
    if (!folder)
        return;
    const std::time_t now = std::time(nullptr);
    while (const dirent *entry = ::readdir(folder)) {
        if (!isPartOf(entry->d_name, name))
            continue;
        struct stat status = {};
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && now - status.st_mtime > ReplacingFile::kStalePartSeconds)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// A relative name resolved against the current directory's path, as the system spells it.
QByteArray absoluteName(const QString &fileName)
{
    QByteArray name = QFile::encodeName(fileName);
    if (name.startsWith('/'))
        return name;
    QByteArray dir(4096, Qt::Uninitialized);
    while (!::getcwd(dir.data(), std::size_t(dir.size()))) {
        if (errno != ERANGE)
            return name;
        dir.resize(dir.size() * 2);
    }
    dir.truncate(qsizetype(std::strlen(dir.constData())));
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

} // namespace

ReplacingFile::ReplacingFile(const QString &fileName)
    : m_target(absoluteName(fileName)), m_targetPath(QFileInfo(fileName).absoluteFilePath())
{
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray dir = slash <= 0 ? QByteArray("/") : m_target.left(slash);
    const QByteArray name = m_target.mid(slash + 1);
    removeStaleParts(dir, name);
    // Created exclusively, so nothing planted under that name can be opened instead.
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_part =
            dir + "/." + name + '.' +
            QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0') +
            ".part";
        m_descriptor = ::open(m_part.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_descriptor >= 0 || errno != EEXIST)
            break;
    }
    m_created = m_descriptor >= 0;
    if (!m_created)
        fail(errno);
}

ReplacingFile::~ReplacingFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (m_created && !m_committed)
        ::unlink(m_part.constData());
}

bool ReplacingFile::fail(int error)
{
    return fail(causeOf(error));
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
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::write(m_descriptor, data.data() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        done += n;
    }
    return true;
}

bool ReplacingFile::seek(qint64 position)
{
    if (!m_error.isEmpty())
        return false;
    return ::lseek(m_descriptor, position, SEEK_SET) == position || fail(errno);
}

qint64 ReplacingFile::pos() const
{
    return m_descriptor < 0 ? -1 : ::lseek(m_descriptor, 0, SEEK_CUR);
}

qint64 ReplacingFile::size() const
{
    struct stat status = {};
    return m_descriptor >= 0 && ::fstat(m_descriptor, &status) == 0 ? status.st_size : -1;
}

bool ReplacingFile::commit()
{
    if (!m_error.isEmpty())
        return false;
    // The reader keeps the file open; closing the writer's descriptor is what reports a write
    // the system could only finish then.
    FileHandle reader(::dup(m_descriptor));
    if (!reader.isValid())
        return fail(errno);
    const int closed = ::close(std::exchange(m_descriptor, -1));
    if (closed != 0 && errno != EINTR)
        return fail(errno);
    if (::lseek(reader.get(), 0, SEEK_SET) != 0 ||
        ::rename(m_part.constData(), m_target.constData()) != 0)
        return fail(errno);
    m_committed = true;
    m_reader = std::move(reader);
    return true;
}
