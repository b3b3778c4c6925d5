#include "replacingfile.h"

#include "partfiles.h"
#include "systemnames.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many symlinks as the system itself follows in one name.
constexpr int kMostLinks = 40;

QString causeOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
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
    const std::string_view own(name.data(), std::size_t(name.size()));
    while (const dirent *entry = ::readdir(folder)) {
        if (!PartFiles::IsOf(std::string_view(entry->d_name), own))
            continue;
        struct stat status = {};
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && now - status.st_mtime > ReplacingFile::kStalePartSeconds)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// The current directory's path; empty, with errno set, when it has none (ENOENT: removed).
QByteArray currentFolder()
{
    QByteArray dir(4096, Qt::Uninitialized);
    while (!::getcwd(dir.data(), std::size_t(dir.size()))) {
        if (errno != ERANGE)
            return {};
        dir.resize(dir.size() * 2);
    }
    dir.truncate(qsizetype(std::strlen(dir.constData())));
    return dir;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Where a name leads through its symlinks: the file a write replaces or creates. A link into
// /proc (/dev/stdout, say) names an open file rather than a path, which a rename cannot reach.
struct Resolved
{
    QByteArray path;
    bool throughProc = false;
    int error = 0;
};

Resolved resolve(const QByteArray &name)
{
    Resolved resolved{name};
    for (int hops = 0;; ++hops) {
        struct stat status = {};
        if (::lstat(resolved.path.constData(), &status) != 0) {
            if (errno != ENOENT)
                resolved.error = errno;
            return resolved;
        }
        if (!S_ISLNK(status.st_mode))
            return resolved;
        if (hops == kMostLinks) {
            resolved.error = ELOOP;
            return resolved;
        }
        QByteArray link(qsizetype(status.st_size > 0 ? status.st_size : 255) + 1,
                        Qt::Uninitialized);
        const ssize_t length =
            ::readlink(resolved.path.constData(), link.data(), std::size_t(link.size()));
        if (length < 0 || length >= link.size()) {
            resolved.error = length < 0 ? errno : ENAMETOOLONG;
            return resolved;
        }
        link.truncate(length);
        resolved.throughProc = resolved.throughProc || resolved.path.startsWith("/proc/");
        resolved.path = link.startsWith('/') ? link : folderOf(resolved.path) + '/' + link;
    }
}

bool isReadOnly(const QByteArray &path, const struct stat &status)
{
    // Root may write anything; a file without write permission is still meant to stay as it is.
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// A FIFO's reader that goes away fails the write with EPIPE, which is then told, instead of
// ending the program by SIGPIPE.
class PipeSignalBlocked final
{
public:
    PipeSignalBlocked()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        m_wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved);
    }
    ~PipeSignalBlocked()
    {
        if (!m_wasPending) {
            const timespec none = {};
            while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }
    PipeSignalBlocked(const PipeSignalBlocked &) = delete;
    PipeSignalBlocked &operator=(const PipeSignalBlocked &) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_saved;
    bool m_wasPending = false;
};

// Writes all of data; false, with errno set, when it cannot. A write cut short says nothing of
// why; the next one fails with the cause.
bool writeAll(int descriptor, QByteArrayView data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(descriptor, data.data() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

// The rename itself reaches the disk only with its folder.
void syncFolder(const QByteArray &dir)
{
    const int folder = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

} // namespace

ReplacingFile::ReplacingFile(const QString &fileName, Options options) : m_options(options)
{
    open(SystemName(fileName));
}

ReplacingFile::ReplacingFile(StandardOutput, Options options)
    : m_options(options), m_descriptor(STDOUT_FILENO), m_ownsDescriptor(false)
{
    if (m_options & ReadBack) {
        m_copy = ::memfd_create("written", MFD_CLOEXEC);
        if (m_copy < 0)
            fail(errno);
    }
}

void ReplacingFile::open(const QByteArray &name)
{
    m_targetPath = NameFromSystem(name);
    if (name.isEmpty()) {
        fail(WriteFailure::Kind::NoFileName);
        return;
    }
    QByteArray absolute = name;
    if (!name.startsWith('/')) {
        const QByteArray dir = currentFolder();
        if (dir.isEmpty()) {
            errno == ENOENT ? fail(WriteFailure::Kind::NoCurrentFolder) : fail(errno);
            return;
        }
        absolute = dir.endsWith('/') ? dir + name : dir + '/' + name;
    }
    m_targetPath = NameFromSystem(absolute);

    if (m_options & OwnName) {
        struct stat own = {};
        if (::lstat(absolute.constData(), &own) == 0 && S_ISDIR(own.st_mode)) {
            fail(WriteFailure::Kind::Folder, causeOf(EISDIR));
            return;
        }
        createPart(absolute);
        return;
    }
    struct stat followed = {};
    const bool exists = ::stat(absolute.constData(), &followed) == 0;
    if (!exists && errno != ENOENT) {
        fail(errno);
        return;
    }
    if (exists && S_ISDIR(followed.st_mode)) {
        fail(WriteFailure::Kind::Folder, causeOf(EISDIR));
        return;
    }
    if (exists && isReadOnly(absolute, followed)) {
        fail(WriteFailure::Kind::ReadOnly);
        return;
    }
    if (exists && !S_ISREG(followed.st_mode)) {
        openInto(absolute);
        return;
    }
    const Resolved resolved = resolve(absolute);
    if (resolved.error != 0) {
        fail(resolved.error);
        return;
    }
    struct stat reached = {};
    if (exists && (resolved.throughProc || ::stat(resolved.path.constData(), &reached) != 0 ||
                   reached.st_dev != followed.st_dev || reached.st_ino != followed.st_ino)) {
        openInto(absolute);
        return;
    }
    createPart(resolved.path);
}

void ReplacingFile::createPart(const QByteArray &target)
{
    m_target = target;
    const QByteArray dir = folderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    if (name.isEmpty()) {
        fail(WriteFailure::Kind::NoFileName);
        return;
    }
    struct stat existing = {};
    // Only a user's regular file hands on its mode and owner: a link's or a FIFO's are not a
    // file's, and a file of the program's own is made anew, as the process makes any.
    const bool replaces = !(m_options & OwnName) && ::lstat(target.constData(), &existing) == 0 &&
                          S_ISREG(existing.st_mode);
    removeStaleParts(dir, name);
    // Created exclusively, so nothing planted under that name can be opened instead; never
    // readable by more than the file it replaces.
    const QByteArray prefix = dir.endsWith('/') ? dir : dir + '/';
    const std::string_view own(name.constData(), std::size_t(name.size()));
    for (int attempt = 0; attempt < PartFiles::kAttempts; ++attempt) {
        m_part = prefix + QByteArray::fromStdString(PartFiles::Fresh(own));
        m_descriptor = ::open(m_part.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                              replaces ? existing.st_mode & 0777 : 0666);
        if (m_descriptor >= 0 || errno != EEXIST)
            break;
    }
    m_created = m_descriptor >= 0;
    if (!m_created) {
        fail(errno);
        m_part.clear();
        return;
    }
    if (replaces) {
        // The owner and group the file had, as far as the process may give them: both as root,
        // a group of its own otherwise. The mode after, as a change of owner clears set-ID bits.
        if (::fchown(m_descriptor, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(m_descriptor, uid_t(-1), existing.st_gid) != 0) {
        }
        if (::fchmod(m_descriptor, existing.st_mode & 07777) != 0) {
            fail(errno);
            return;
        }
    }
}

void ReplacingFile::openInto(const QByteArray &target)
{
    m_target = target;
    struct stat status = {};
    const bool fifo = ::stat(target.constData(), &status) == 0 && S_ISFIFO(status.st_mode);
    // Opening a FIFO for writing waits for a reader, for ever if none comes: without one, that
    // is the failure.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0) |
                      (S_ISREG(status.st_mode) ? O_TRUNC : 0);
    m_descriptor = ::open(target.constData(), flags);
    if (m_descriptor < 0) {
        fifo &&errno == ENXIO ? fail(WriteFailure::Kind::NoReader) : fail(errno);
        return;
    }
    if (fifo && ::fcntl(m_descriptor, F_SETFL, ::fcntl(m_descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        fail(errno);
        return;
    }
    if (m_options & ReadBack) {
        m_copy = ::memfd_create("written", MFD_CLOEXEC);
        if (m_copy < 0)
            fail(errno);
    }
}

ReplacingFile::~ReplacingFile()
{
    if (m_descriptor >= 0 && m_ownsDescriptor)
        ::close(m_descriptor);
    if (m_copy >= 0)
        ::close(m_copy);
    if (m_created && !m_committed)
        ::unlink(m_part.constData());
}

bool ReplacingFile::fail(int error)
{
    return fail(WriteFailure::Kind::System, causeOf(error));
}

bool ReplacingFile::write(QByteArrayView data)
{
    if (failed())
        return false;
    // The standard output ends the program by SIGPIPE as any command's does in a pipeline whose
    // reader has stopped.
    std::optional<PipeSignalBlocked> blocked;
    if (m_part.isEmpty() && m_ownsDescriptor)
        blocked.emplace();
    if (!writeAll(m_descriptor, data) || (m_copy >= 0 && !writeAll(m_copy, data)))
        return fail(errno);
    return true;
}

bool ReplacingFile::seek(qint64 position)
{
    if (failed())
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
    if (failed())
        return false;
    if (m_part.isEmpty()) {
        // Nothing to flush in a FIFO, a pipe or a device that keeps nothing.
        if ((m_options & Durable) && ::fsync(m_descriptor) != 0 && errno != EINVAL &&
            errno != EROFS && errno != ENOTSUP)
            return fail(errno);
        if (m_ownsDescriptor) {
            const int closed = ::close(std::exchange(m_descriptor, -1));
            if (closed != 0 && errno != EINTR)
                return fail(errno);
        }
        if (m_copy >= 0) {
            if (::lseek(m_copy, 0, SEEK_SET) != 0)
                return fail(errno);
            m_reader = FileHandle(std::exchange(m_copy, -1));
        }
        m_committed = true;
        return true;
    }
    if ((m_options & Durable) && ::fsync(m_descriptor) != 0)
        return fail(errno);
    // The reader keeps the file open; closing the writer's descriptor is what reports a write
    // the system could only finish then.
    FileHandle reader;
    if (m_options & ReadBack) {
        reader = FileHandle(::dup(m_descriptor));
        if (!reader.isValid())
            return fail(errno);
    }
    const int closed = ::close(std::exchange(m_descriptor, -1));
    if (closed != 0 && errno != EINTR)
        return fail(errno);
    if ((reader.isValid() && ::lseek(reader.get(), 0, SEEK_SET) != 0) ||
        ::rename(m_part.constData(), m_target.constData()) != 0)
        return fail(errno);
    m_committed = true;
    if (m_options & Durable)
        syncFolder(folderOf(m_target));
    m_reader = std::move(reader);
    return true;
}
