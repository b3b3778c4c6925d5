#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

// A file put in place whole: written under a fresh hidden name beside its target, then renamed
// over the target in one step. A symlink at the target is replaced, never followed, and a write
// that fails leaves the target as it was and no part file behind. Failures are told by error(),
// so each caller words its own message around the cause.
class ReplacingFile final
{
    Q_DISABLE_COPY_MOVE(ReplacingFile)

public:
    // Creates the part file beside fileName (a relative name resolves against the current
    // directory); error() tells why when it cannot.
    explicit ReplacingFile(const QString &fileName);
    // Removes the part file unless it was put in place.
    ~ReplacingFile();

    // The target's absolute path.
    const QString &targetPath() const { return m_targetPath; }
    // The cause of the first failure; empty while all went well.
    const QString &error() const { return m_error; }

    // Writes all of data at the part file's position; false on failure.
    bool write(QByteArrayView data);
    // Moves the part file's position, for writers that go back to fill in a header.
    bool seek(qint64 position);
    qint64 pos() const { return m_part.pos(); }
    qint64 size() const { return m_part.size(); }
    // Closes the part file and renames it over the target; false on failure.
    bool commit();

private:
    bool fail(const QString &cause);

    QString m_targetPath;
    QFile m_part;
    QString m_error;
    bool m_created = false;
    bool m_committed = false;
};
