#pragma once

#include <QString>

#include <sys/resource.h>

// Real faults for tests. Everything runs as root on the build machines, where a directory's mode
// bits stop no write, so an unwritable directory is a read-only bind mount there.
namespace Faults {

// Gives the process a mount namespace of its own, so its mounts touch nothing outside it. Call
// first thing in main, before any thread starts. Does nothing for an unprivileged user.
void EnterPrivateMountNamespace();

// Makes a directory unwritable for this process while it lives: a read-only bind mount for root,
// mode bits otherwise.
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

} // namespace Faults
