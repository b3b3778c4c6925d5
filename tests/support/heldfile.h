#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Real faults for tests on Windows: a file that another program holds open.
namespace Faults {

// A handle on an existing file while it lives, opened for reading with the share mode another
// program would give (FILE_SHARE_* bits). Without FILE_SHARE_DELETE nothing can delete the file or
// rename another over it; without FILE_SHARE_READ nothing else can read it.
class HeldFile final
{
public:
    HeldFile(const QString &path, unsigned long shareMode);
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // Empty when the file is held now; else why not.
    QString error() const { return m_error; }
    // The file's bytes from its start, read through the handle.
    QByteArray readAll();
    // Lets the file go, as the other program ends.
    void close();

private:
    void *m_handle;
    QString m_error;
};

// Whether this system can rename a file over one that is open with FILE_SHARE_DELETE, in the
// temporary folder: Windows 10 1607 and later can on NTFS (POSIX semantics); Wine, older systems
// and other file systems refuse it while the file is open.
bool ReplacesOpenFiles();

// Whether anything has the file open: only then is an open that shares nothing refused. Empty
// when that cannot be told (no such file, say).
std::optional<bool> IsOpenAnywhere(const QString &path);

} // namespace Faults
