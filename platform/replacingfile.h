#pragma once

#include "filehandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFlags>
#include <QString>

#include <string>

// Why a write failed: the system's own cause, or a refusal of the writer's.
struct WriteFailure
{
    enum class Kind
    {
        None,
        System,          // the system refused: cause holds its words
        Folder,          // the name is a folder's; cause holds the system's words for it
        ReadOnly,        // an existing file that is read-only, which a write never replaces
        NoReader,        // a FIFO that nothing reads, where a write would wait forever
        NoCurrentFolder, // a relative name, and the current folder has been removed
        NoFileName,      // an empty name, or one ending in a separator
    };
    Kind kind = Kind::None;
    QString cause;
};

// The one way the program writes a user's file: the clips, the sheets, the window's save.
//
// A regular file (or a new one) is put in place whole: written under a fresh hidden name beside
// it, then renamed over it in one step (on Windows by the system's atomic replace, which fails
// while another program holds the target open without letting it be replaced). A write that fails
// leaves the target as it was and no part file behind. On POSIX systems a symlink is followed and
// the file it names replaced, the link kept; the part file takes the file's mode, owner and group
// (those the process may give it); a read-only file is refused, not replaced; and a target that is
// no regular file (a device, a FIFO that is read) is written into, never renamed over. Names go to
// the system as its own bytes (SystemName). Failures are told by failure(), so each caller words
// its own message around the cause.
class ReplacingFile final
{
    Q_DISABLE_COPY_MOVE(ReplacingFile)

public:
    enum Option
    {
        NoOption = 0x0,
        // Flushed to the disk before the name points at it: a document the user keeps.
        Durable = 0x1,
        // takeHandle() reads the bytes back, even from a target that is no regular file.
        ReadBack = 0x2,
        // A name of the program's own (the clips' files): whatever is there but a folder is
        // replaced as it is, a symlink or a FIFO never followed or written into, since one
        // planted there must not make the program write over a file of the user's.
        OwnName = 0x4,
    };
    Q_DECLARE_FLAGS(Options, Option)

    struct StandardOutput
    {
    };

    // How old a part file of the same target must be (by its last write) before a new write
    // takes it for one left by a run that died, and removes it.
    static constexpr int kStalePartSeconds = 10 * 60;

    // Creates the part file beside fileName (a relative name resolves against the current
    // directory), or opens a target to write into; failure() tells why when it cannot.
    explicit ReplacingFile(const QString &fileName, Options options = NoOption);
    // Writes into the process's standard output, which it leaves open.
    explicit ReplacingFile(StandardOutput, Options options = NoOption);
    // Removes the part file unless it was put in place.
    ~ReplacingFile();

    // The target's absolute path as given (a symlink's own), for messages; empty for the
    // standard output.
    const QString &targetPath() const { return m_targetPath; }
    bool failed() const { return m_failure.kind != WriteFailure::Kind::None; }
    // The first failure.
    const WriteFailure &failure() const { return m_failure; }

    // Writes all of data at the part file's position; false on failure.
    bool write(QByteArrayView data);
    // Moves the part file's position, for writers that go back to fill in a header.
    bool seek(qint64 position);
    qint64 pos() const;
    qint64 size() const;
    // Closes the part file and renames it over the target; false on failure. A failure that
    // only closing shows (a full disk, a quota, a network file system) is told by its cause.
    bool commit();
    // After commit with ReadBack: the bytes written, open for reading from their start.
    FileHandle takeHandle() { return std::move(m_reader); }

private:
    bool fail(int error);
    bool fail(WriteFailure::Kind kind, const QString &cause = {});
#ifndef Q_OS_WIN
    void open(const QByteArray &name);
    void createPart(const QByteArray &target);
    void openInto(const QByteArray &target);
#endif

    Options m_options;
#ifdef Q_OS_WIN
    std::wstring m_part;
    std::wstring m_target;
#else
    QByteArray m_part; // as the system spells it; empty when writing into the target
    QByteArray m_target;
    int m_copy = -1; // what ReadBack reads, for a target that cannot be read back
#endif
    QString m_targetPath;
    int m_descriptor = -1;
    bool m_ownsDescriptor = true;
    FileHandle m_reader;
    WriteFailure m_failure;
    bool m_created = false;
    bool m_committed = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ReplacingFile::Options)

inline bool ReplacingFile::fail(WriteFailure::Kind kind, const QString &cause)
{
    if (!failed())
        m_failure = {kind, cause};
    return false;
}
