#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// A file open for reading, as the C runtime's descriptor on every system: what the player hands
// the engine. Windows's runtime has the same calls under other names and with 32-bit offsets.
namespace Descriptor {

// Bytes read, 0 at the end, -1 with errno set.
inline std::int64_t Read(int descriptor, void *buffer, std::size_t size)
{
    for (;;) {
#ifdef _WIN32
        const int n = ::_read(descriptor, buffer, unsigned(size > 1u << 30 ? 1u << 30 : size));
#else
        const ssize_t n = ::read(descriptor, buffer, size);
#endif
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// The new position, or -1 with errno set; whence as lseek's.
inline std::int64_t Seek(int descriptor, std::int64_t offset, int whence)
{
#ifdef _WIN32
    return ::_lseeki64(descriptor, offset, whence);
#else
    return ::lseek(descriptor, off_t(offset), whence);
#endif
}

// The size of a regular file; -1 for anything else (a pipe has none).
inline std::int64_t RegularFileSize(int descriptor)
{
#ifdef _WIN32
    struct _stat64 status = {};
    return ::_fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFREG) ? status.st_size
                                                                               : -1;
#else
    struct stat status = {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
#endif
}

inline void Close(int descriptor)
{
#ifdef _WIN32
    ::_close(descriptor);
#else
    ::close(descriptor);
#endif
}

// Points the descriptor at the null device, which lets the file go while a reader may still
// hold the number: its next read finds the end.
inline void PointAtNullDevice(int descriptor)
{
#ifdef _WIN32
    const int null = ::_open("NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (null >= 0 && descriptor >= 0)
        ::_dup2(null, descriptor);
#else
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0 && descriptor >= 0)
        ::dup2(null, descriptor);
#endif
    if (null >= 0)
        Close(null);
}

} // namespace Descriptor
