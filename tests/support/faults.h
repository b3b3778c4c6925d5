#pragma once

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>

// Real faults for tests, made with Linux's own means: mounts, namespaces, seccomp, rlimits
// (Windows' are in heldfile.h). Everything runs as root on the build machines, where a directory's
// mode bits stop no write, so an unwritable directory is a read-only bind mount there.
namespace Faults {

// Gives the process a mount namespace of its own, with private mounts, so the mounts that make a
// fault touch nothing outside it. Only the calling thread moves, and the threads it starts later:
// call it first thing in the child that makes such a fault. Empty when done (or not needed: an
// unprivileged user's faults are made with mode bits), else why not, as in a chroot; a process
// refused one makes no mounts.
QString EnterPrivateMountNamespace();

// A test row whose fault is made with a mount runs in a child process of the test program that
// has a mount namespace of its own: SUMIRO_IN_MOUNT_NAMESPACE() first thing in the row.
namespace RowChild {

// First thing in a test program's main, before Qt starts threads: in such a child, enters the
// namespace and takes the child's mark out of the arguments. Elsewhere does nothing.
void Start(int &argc, char **argv);

bool IsChild();
// In the child: why it has no namespace of its own; empty when it has.
QString NamespaceError();

struct Outcome
{
    bool skipped = false;
    bool passed = false;
    QString text; // the reason of a skip; the child's output otherwise
};

// In the parent: runs the current row in a child and tells how it ended there.
Outcome Run();

} // namespace RowChild

// Makes a directory unwritable for this process while it lives: a read-only bind mount for root
// (in a mount namespace of its own), mode bits otherwise.
class UnwritableDirectory final
{
public:
    explicit UnwritableDirectory(const QString &path);
    ~UnwritableDirectory();
    UnwritableDirectory(const UnwritableDirectory &) = delete;
    UnwritableDirectory &operator=(const UnwritableDirectory &) = delete;

    // Empty when the directory is unwritable now; else why not.
    QString error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};

// Lowers the process's file-size limit while it lives; writes past it fail with EFBIG.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
};

// Puts a file system of its own of only that many bytes at path while it lives (root, in a mount
// namespace of its own), and makes it the current directory when path was: writes fill it up
// and fail with ENOSPC.
class SmallFileSystem final
{
public:
    SmallFileSystem(const QString &path, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    // Empty when it is in place; else why not.
    QString error() const { return m_error; }

private:
    QByteArray m_path;
    QString m_error;
    bool m_mounted = false;
};

// From now on the process is killed, as by a signal and without a core file, when it renames a
// file. Empty when set; else why not.
QString KillAtNextRename();

// Runs the rest of the process as the unprivileged user nobody (when root) with at most that many
// processes and threads of that user's at a time: creating a thread past it fails with EAGAIN,
// as under a pids limit. The limit can be lifted again with LiftProcessLimit(). Empty when set;
// else why not.
QString LimitProcesses(rlim_t count);
void LiftProcessLimit();

// Programs and the files they load at run time (the playback engine's module), copied with their
// layout into a folder that every user can enter and read, for a child that runs as nobody: the
// build tree may lie in a folder only its owner can enter, as a checkout in root's home does.
// Lives as long as the copies are run.
class CopyForAnyone final
{
public:
    // files: absolute paths, kept where they lie from the folder they all share.
    explicit CopyForAnyone(const QStringList &files);
    CopyForAnyone(const CopyForAnyone &) = delete;
    CopyForAnyone &operator=(const CopyForAnyone &) = delete;

    // Where file (a path given to the constructor) lies in the copy.
    QString pathOf(const QString &file) const;
    // Empty when every file is copied; else why not.
    QString error() const { return m_error; }

private:
    QString m_baseDir;
    QTemporaryDir m_dir;
    QString m_error;
};

// The unprivileged user nobody, as Debian has it.
inline constexpr unsigned kNobody = 65534;

// Makes a child process nobody (when root), in the supplementary groups given, for a program run
// as a user runs it: between the fork and the exec, as QProcess's child process modifier. Only
// async-signal-safe calls; the child ends with status 127 when it cannot.
void BecomeNobody(const gid_t *groups, std::size_t count);

// Hides a shared library from the dynamic linker while it lives: an empty file is bound over each
// of its files in dir (libfoo.so.1 and the file it links to, say), so loading it fails as
// on a machine where it is broken or missing. Needs root in a mount namespace of its own, before
// anything has loaded the library.
class HiddenLibrary
{
public:
    HiddenLibrary(const QString &dir, const QString &name);
    ~HiddenLibrary();
    HiddenLibrary(const HiddenLibrary &) = delete;
    HiddenLibrary &operator=(const HiddenLibrary &) = delete;

    // Empty when the library is hidden now; else why not.
    QString error() const { return m_error; }

private:
    QStringList m_mounted;
    QString m_error;
};

// The playback engine's module (FFmpeg linked in), as a package installed in part would leave it.
class HiddenEngine final : public HiddenLibrary
{
public:
    HiddenEngine()
        : HiddenLibrary(QFileInfo(QStringLiteral(SUMIRO_ENGINE_MODULE)).path(),
                        QFileInfo(QStringLiteral(SUMIRO_ENGINE_MODULE)).fileName())
    {
    }
};

// Noto CJK hidden from fontconfig for the processes started with the environment it sets, as on a
// machine that has some other Japanese font: a configuration of the system's own that rejects
// Noto's CJK files. Lives as long as those processes run.
class HiddenNotoCjk final
{
public:
    HiddenNotoCjk();
    HiddenNotoCjk(const HiddenNotoCjk &) = delete;
    HiddenNotoCjk &operator=(const HiddenNotoCjk &) = delete;

    void hideIn(QProcessEnvironment &environment) const;
    // Empty when it is in place; else why not.
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QString m_error;
};

} // namespace Faults

// Runs the rest of the current row in a child with a mount namespace of its own: the parent passes,
// fails or skips as the child did, and the child skips where it cannot have one.
#define SUMIRO_IN_MOUNT_NAMESPACE()                                                                \
    do {                                                                                           \
        if (!Faults::RowChild::IsChild()) {                                                        \
            const Faults::RowChild::Outcome outcome = Faults::RowChild::Run();                     \
            if (outcome.skipped)                                                                   \
                QSKIP(qPrintable(outcome.text));                                                   \
            QVERIFY2(outcome.passed, qPrintable(outcome.text));                                    \
            return;                                                                                \
        }                                                                                          \
        if (!Faults::RowChild::NamespaceError().isEmpty())                                         \
            QSKIP(qPrintable(Faults::RowChild::NamespaceError()));                                 \
    } while (false)
