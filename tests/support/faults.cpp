/*
 * Brings about failures that tests need: a directory that cannot be written, a small disk, a limit
 * on file size or processes, a kill at a rename, a missing library or font. Several of them are
 * mounts, which need root; RowChild reruns a test row in a child process that, as root, first
 * enters a mount namespace of its own. Faults held by an object with a destructor end with that
 * object, and what went wrong in making them is kept as an error text. The seccomp filter and a
 * change of user last as long as the process.
 */
#include "faults.h"

#include "processinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run right after the call that failed, before another call can change it.
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

namespace Faults {

QString EnterPrivateMountNamespace()
{
    if (geteuid() != 0)
        return {};
    const QString executable = ProcessInfo::ExecutablePath();
    // The new namespace is a copy in which shared mounts still pass changes on to the old one;
    // making them private, recursively from /, ends that.
    if (unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("cannot have a mount namespace of its own: %1").arg(lastError());
    // Fails where / is no mount point, as in a chroot into a plain directory.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("cannot make the mounts private: %1").arg(lastError());
    // In a chroot whose root is a mount point, the new namespace names the executable by its path
    // outside the chroot, so the program would not find itself.
    const QString now = ProcessInfo::ExecutablePath();
    if (now != executable || !QFileInfo::exists(now))
        return QStringLiteral("in a mount namespace of its own the executable is %1, not %2")
            .arg(now, executable);
    return {};
}

namespace RowChild {

namespace {

const char kMark[] = "--in-mount-namespace";
constexpr int kTimeoutMs = 240000;

bool &child()
{
    static bool isChild = false;
    return isChild;
}

QString &namespaceError()
{
    static QString error;
    return error;
}

} // namespace

// Must run before QtTest reads the arguments, which would not know the mark. The rest moves down
// by one with the closing null: program, mark, row becomes program, row, and argc goes from 3 to
// 2.
void Start(int &argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], kMark) != 0)
        return;
    child() = true;
    namespaceError() = EnterPrivateMountNamespace();
    for (int i = 1; i < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
}

bool IsChild()
{
    return child();
}

QString NamespaceError()
{
    return namespaceError();
}

// Starts this same program for the current row alone and reads the result from its output. With
// neither passed nor skipped set, the row has failed and text holds the output's end.
Outcome Run()
{
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(kMark), tag.isEmpty() ? function : function + u':' + tag});
    Outcome outcome;
    // After the kill a second wait collects the child; the kill counts as a crash, so the row does
    // not pass.
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        outcome.text = QStringLiteral("the row's child did not end\n");
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    outcome.text += output.right(6000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return outcome;
    // QtTest's plain text: "SKIP   : Test::function(tag) reason".
    const QString row = u"::"_qs + function + u'(' + tag + u')';
    // For the function f and the tag a, row is ::f(a); a skip line ending in T::f(a) no root gives
    // the text "no root".
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(u"PASS   : ") && line.endsWith(row)) {
            outcome.passed = true;
        } else if (line.startsWith(u"SKIP   : ") && line.contains(row + u' ')) {
            outcome.skipped = true;
            outcome.text = line.mid(line.indexOf(row) + row.size() + 1);
        }
    }
    return outcome;
}

} // namespace RowChild

// Permission bits do not stop root from writing, so root gets a read-only bind mount of the
// directory on itself, an ordinary user a chmod.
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
    // Set before the remount, so that the destructor takes the bind mount away even if the remount
    // fails.
    m_mounted = true;
    // Two steps, because the kernel ignores the read-only flag on the mount call that makes the
    // bind. The access check then wants exactly EROFS as proof.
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
    // The soft limit alone goes down; the hard one stays, so that the destructor may raise it
    // again without privileges.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
}

SmallFileSystem::SmallFileSystem(const QString &path, qint64 bytes)
    : m_path(QFile::encodeName(path))
{
    // Asked before the mount: a process already in the directory stays in the one underneath until
    // it enters the path anew.
    const bool wasCurrent = QFileInfo(QDir::currentPath()) == QFileInfo(path);
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) != 0) {
        m_error = lastError();
        return;
    }
    m_mounted = true;
    if (wasCurrent && chdir(m_path.constData()) != 0)
        m_error = lastError();
}

SmallFileSystem::~SmallFileSystem()
{
    if (!m_mounted)
        return;
    const bool wasCurrent = QFileInfo(QDir::currentPath()).canonicalFilePath() ==
                            QFileInfo(QFile::decodeName(m_path)).canonicalFilePath();
    umount2(m_path.constData(), MNT_DETACH);
    if (wasCurrent && chdir(m_path.constData()) != 0)
        qWarning("cannot go back to %s", m_path.constData());
}

// Installs a seccomp filter that kills the process at its next rename, by whichever of three
// system calls; it cannot be taken off again, and child processes inherit it.
QString KillAtNextRename()
{
    // No core file of the kill in the directory under test.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // A jump counts the instructions to skip: a match on the rename numbers skips 2, 1 or 0 to
    // land on the kill, and renameat2 without a match skips 1 to the allow.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // The kernel lets a process without privileges install a filter once it has given up gaining
    // new ones.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return lastError();
    return {};
}

QString LimitProcesses(rlim_t count)
{
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    limit.rlim_cur = count;
    if (setrlimit(RLIMIT_NPROC, &limit) != 0)
        return lastError();
    // Root is not held to it: the limit is nobody's (uid and gid 65534, as Debian has them).
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        return lastError();
    return {};
}

void BecomeNobody(const gid_t *groups, std::size_t count)
{
    // Groups, then gid, then uid: once the uid is given up, the process may no longer change the
    // others. _exit leaves without running exit handlers.
    if (geteuid() == 0 &&
        (setgroups(count, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
        _exit(127);
}

void LiftProcessLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NPROC, &limit);
}

// Copies the files with their places below the deepest folder they share: /a/b/x and /a/c/y have
// the base /a and become b/x and c/y in the copy.
CopyForAnyone::CopyForAnyone(const QStringList &files)
{
    for (const QString &file : files) {
        const QString folder = QFileInfo(file).absolutePath();
        if (m_baseDir.isNull())
            m_baseDir = folder;
        // The added slash keeps /a/bc from passing as a folder in /a/b. The climb must stop at /,
        // where the prefix would be // and match nothing.
        while (folder != m_baseDir && !folder.startsWith(m_baseDir + u'/') && m_baseDir != u"/")
            m_baseDir = QFileInfo(m_baseDir).path();
    }
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return;
    }
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(m_dir.path(), open);
    for (const QString &file : files) {
        const QString copy = pathOf(file);
        const QString relative = QDir(m_baseDir).relativeFilePath(file);
        // Each folder of the copy opened to everyone, from the copy's top down.
        QString folder = m_dir.path();
        for (const QString &part : QFileInfo(relative).path().split(u'/', Qt::SkipEmptyParts)) {
            folder += u'/' + part;
            if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, open)) {
                m_error = QStringLiteral("cannot make %1").arg(folder);
                return;
            }
        }
        if (!QFile::copy(file, copy) || !QFile::setPermissions(copy, open)) {
            m_error = QStringLiteral("cannot copy %1 to %2").arg(file, copy);
            return;
        }
    }
}

QString CopyForAnyone::pathOf(const QString &file) const
{
    return QDir::cleanPath(m_dir.path() + u'/' + QDir(m_baseDir).relativeFilePath(file));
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
    // The pattern also takes versioned names: libx.so finds libx.so.1.
    const QStringList files = QDir(dir).entryList({name + u'*'}, QDir::Files | QDir::System);
    for (const QString &file : files) {
        const QByteArray target = QFile::encodeName(QDir(dir).filePath(file));
        if (mount(source.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_error =
                QStringLiteral("%1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        // Noted one by one, so that the destructor also undoes the mounts made before a failure.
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

HiddenNotoCjk::HiddenNotoCjk()
{
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return;
    }
    QFile file(m_dir.filePath(QStringLiteral("fonts.conf")));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("<?xml version=\"1.0\"?>\n"
                   "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                   "<fontconfig>\n"
                   "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                   "  <selectfont><rejectfont><glob>*/Noto*CJK*</glob></rejectfont></selectfont>\n"
                   "</fontconfig>\n") < 0)
        m_error = file.errorString();
}

// Changes the given environment, not this program's own, so the fonts are hidden from a process
// started with it.
void HiddenNotoCjk::hideIn(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("FONTCONFIG_FILE"),
                       m_dir.filePath(QStringLiteral("fonts.conf")));
}

} // namespace Faults
