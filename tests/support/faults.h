#pragma once

#include <QString>
#include <QStringList>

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

// Hides a shared library from the dynamic linker while it lives: an empty file is bound over each
// of its files in dir (libavcodec.so.59 and the file it links to, say), so loading it fails as
// on a machine where it is broken or missing. Needs root in a private mount namespace, before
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

// FFmpeg's libavcodec, without which the playback engine cannot be loaded.
class HiddenFfmpeg final : public HiddenLibrary
{
public:
    HiddenFfmpeg()
        : HiddenLibrary(QStringLiteral(SUMIRO_FFMPEG_LIBDIR), QStringLiteral("libavcodec.so"))
    {
    }
};

} // namespace Faults
