/*
 * Answers questions about the running process from Linux's /proc: memory figures, open
 * descriptors, mapped files and the pages now in memory. Each call reads /proc afresh and nothing
 * is kept between calls, so two answers can differ when the process changes in between. Other
 * systems get the same functions with fixed unknown answers, except that Windows asks its memory
 * manager whether an address is in the executable's image.
 */
#include "processinfo.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <unistd.h>

namespace {

// The kernel appends this to a descriptor's link target once its file has been unlinked.
const QString kDeleted = QStringLiteral(" (deleted)");

// An unreadable file gives an empty array, in which the callers simply find no matching line.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

namespace ProcessInfo {

qint64 StatusKb(QByteArrayView field)
{
    for (const QByteArray &line : readAll(QStringLiteral("/proc/self/status")).split('\n')) {
        // A line such as "VmRSS:   1234 kB" becomes "VmRSS:", "1234", "kB"; the field is passed
        // without its colon.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0].endsWith(':') && fields[0].chopped(1) == field)
            return fields[1].toLongLong();
    }
    return -1;
}

bool ResetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 makes the kernel set the peak back to the present resident size.
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

QStringList OpenFiles()
{
    QStringList files;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Links to pipes, sockets and deleted files look broken to Qt, which lists them only with
    // QDir::System.
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        files << QFileInfo(fds.filePath(fd)).symLinkTarget();
    return files;
}

int OpenDescriptors()
{
    // An unreadable folder would list as empty, so its existence is checked to tell unknown from
    // none.
    return QFileInfo::exists(QStringLiteral("/proc/self/fd")) ? int(OpenFiles().size()) : -1;
}

int OpenDescriptorsOn(const QString &fileName)
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
        return -1;
    int count = 0;
    for (QString file : OpenFiles()) {
        if (file.endsWith(kDeleted))
            file.chop(kDeleted.size());
        // The slash makes the whole name match: "1.wmv" does not count "/tmp/stalled-1.wmv".
        if (file.endsWith(u'/' + fileName))
            ++count;
    }
    return count;
}

QStringList MappedFiles()
{
    QStringList files;
    for (const QByteArray &line : readAll(QStringLiteral("/proc/self/maps")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The path is the sixth field and may itself hold spaces, hence the join. Anonymous memory
        // has no sixth field, and entries such as [heap] do not start with a slash.
        if (fields.size() >= 6 && fields[5].startsWith('/'))
            files << QFile::decodeName(fields.mid(5).join(' '));
    }
    // One file has a line for each of its mappings.
    files.removeDuplicates();
    return files;
}

QString ExecutablePath()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    // readlink neither ends the text with a zero nor reports truncation, so a full buffer counts
    // as unknown.
    return n > 0 && n < ssize_t(sizeof path) ? QFile::decodeName(QByteArray(path, n)) : QString();
}

bool InExecutableImage(const void *address)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty())
        return false;
    const auto value = reinterpret_cast<quintptr>(address);
    for (const QByteArray &line : readAll(QStringLiteral("/proc/self/maps")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || QFile::decodeName(fields[5]) != exe)
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        // The range is hexadecimal with its end exclusive: 5600-5800 holds 0x57ff but not 0x5800.
        if (value >= range[0].toULongLong(nullptr, 16) && value < range[1].toULongLong(nullptr, 16))
            return true;
    }
    return false;
}

// Bit 63 of a page's entry in /proc/self/pagemap: present in memory.
qint64 ResidentKb(const void *begin, const void *end)
{
    const auto first = reinterpret_cast<quintptr>(begin);
    const auto last = reinterpret_cast<quintptr>(end);
    QFile pagemap(QStringLiteral("/proc/self/pagemap"));
    if (last <= first || !pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const auto kPage = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    // Partly covered pages count whole: with 4096-byte pages, 4000 to 8200 gives 3 - 0 = 3 pages.
    const quintptr pages = (last + kPage - 1) / kPage - first / kPage;
    // The table has 8 bytes per virtual page, so address 8192 has its entry at offset 16.
    if (!pagemap.seek(qint64(first / kPage * sizeof(quint64))))
        return -1;
    const QByteArray entries = pagemap.read(qint64(pages * sizeof(quint64)));
    // A short read is reported as unknown, not as a smaller figure.
    if (entries.size() != qsizetype(pages * sizeof(quint64)))
        return -1;
    qint64 present = 0;
    for (qsizetype i = 0; i + qsizetype(sizeof(quint64)) <= entries.size(); i += sizeof(quint64)) {
        quint64 entry = 0;
        std::memcpy(&entry, entries.constData() + i, sizeof entry);
        present += (entry >> 63) & 1;
    }
    return present * qint64(kPage) / 1024;
}

} // namespace ProcessInfo

#else

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace ProcessInfo {

qint64 StatusKb(QByteArrayView)
{
    return -1;
}

bool ResetPeakMemory()
{
    return false;
}

QStringList OpenFiles()
{
    return {};
}

int OpenDescriptors()
{
    return -1;
}

int OpenDescriptorsOn(const QString &)
{
    return -1;
}

QStringList MappedFiles()
{
    return {};
}

QString ExecutablePath()
{
    return {};
}

#ifdef Q_OS_WIN
bool InExecutableImage(const void *address)
{
    MEMORY_BASIC_INFORMATION region{};
    // A DLL is MEM_IMAGE too; only the allocation base, which is the module's handle, tells the
    // executable from it.
    return VirtualQuery(address, &region, sizeof region) == sizeof region &&
           region.Type == MEM_IMAGE && region.AllocationBase == GetModuleHandleW(nullptr);
}
#else
bool InExecutableImage(const void *)
{
    return false;
}
#endif

qint64 ResidentKb(const void *, const void *)
{
    return -1;
}

} // namespace ProcessInfo

#endif
