#pragma once

#include "filehandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

// A file put in place whole: written under a fresh hidden name beside its target, then renamed
// over the target in one step (on Windows by the system's atomic replace, which fails while
// another program holds the target open without letting it be replaced). A symlink at the target is
// replaced, never followed, and a write that fails leaves the target as it was and no part file
// behind. Names go to the system as its own bytes (QFile::encodeName), so a folder whose name is no
// valid text is written like any other. Failures are told by error(), so each caller words its own
// message around the cause.
class ReplacingFile final
{
    Q_DISABLE_COPY_MOVE(ReplacingFile)

public:
    // How old a part file of the same target must be (by its last write) before a new write
    // takes it for one left by a run that died, and removes it.
    static constexpr int kStalePartSeconds = 10 * 60;

    // Creates the part file beside fileName (a relative name resolves against the current
    // directory); error() tells why when it cannot.
    explicit ReplacingFile(const QString &fileName);
    // Removes the part file unless it was put in place.
    ~ReplacingFile();

    // The target's absolute path, for messages: as well as the system's bytes read as text.
    const QString &targetPath() const { return m_targetPath; }
    // The cause of the first failure; empty while all went well.
    const QString &error() const { return m_error; }

    // Writes all of data at the part file's position; false on failure.
    bool write(QByteArrayView data);
    // Moves the part file's position, for writers that go back to fill in a header.
    bool seek(qint64 position);
    qint64 pos() const;
    qint64 size() const;
    // Closes the part file and renames it over the target; false on failure. A failure that
    // only closing shows (a full disk, a quota, a network file system) is told by its cause.
    bool commit();
    // After commit: the file put in place, open for reading from its start.
    FileHandle takeHandle() { return std::move(m_reader); }

private:
    bool fail(int error);
    bool fail(const QString &cause);

#ifdef Q_OS_WIN
    std::wstring m_part;
    std::wstring m_target;
#else
    QByteArray m_part; // as the system spells it
    QByteArray m_target;
#endif
    QString m_targetPath;
    int m_descriptor = -1;
    FileHandle m_reader;
    QString m_error;
    bool m_created = false;
    bool m_committed = false;
};
