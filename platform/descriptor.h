#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <mutex>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Descriptor {

inline void Close(int descriptor)
{
#ifdef _WIN32
    ::_close(descriptor);
#else
    ::close(descriptor);
#endif
}

} // namespace Descriptor

// A file open for reading, as the C runtime's descriptor on every system: what the player hands
// the engine. One thread reads it at a time; any other may let go of it meanwhile, without
// waiting for that read. On Windows it is read through the system's handle, never the runtime's
// calls: those hold the runtime's lock on the descriptor for as long as a read lasts.
class DescriptorReader final
{
public:
    DescriptorReader() = default;
    DescriptorReader(const DescriptorReader &) = delete;
    DescriptorReader &operator=(const DescriptorReader &) = delete;
    ~DescriptorReader();

    // Reads descriptor from now on, owning it, and closes the one before; never during a read.
    void reset(int descriptor = -1);
    bool isOpen() const { return m_descriptor >= 0; }

    // Bytes read, 0 at the end, -1 with errno set.
    std::int64_t read(void *buffer, std::size_t size);
    // The new position, or -1 with errno set; whence as lseek's. A pipe has none (ESPIPE).
    std::int64_t seek(std::int64_t offset, int whence);
    // The size of a regular file; -1 for anything else.
    std::int64_t regularFileSize();

    // From any thread, also during a read: every later read finds the end. On POSIX systems the
    // number points at the null device from now on, which lets the file go at once, and the read
    // under way ends with the file's; on Windows that read ends now, and the file goes with the
    // reader's reset.
    void release();

private:
    int m_descriptor = -1;
#ifdef _WIN32
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::mutex m_mutex;
    bool m_released = false;
    bool m_reading = false; // in a read, or about to call the system for one
    // The thread that read last, kept so that a release makes no more calls than the cancel.
    DWORD m_readerId = 0;
    HANDLE m_reader = nullptr;
#endif
};

#ifdef _WIN32

inline DescriptorReader::~DescriptorReader()
{
    reset();
    if (m_reader)
        ::CloseHandle(m_reader);
}

inline void DescriptorReader::reset(int descriptor)
{
    if (m_descriptor >= 0)
        Descriptor::Close(m_descriptor);
    m_descriptor = descriptor;
    m_handle = descriptor >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor))
                               : INVALID_HANDLE_VALUE;
    m_released = false;
}

inline std::int64_t DescriptorReader::read(void *buffer, std::size_t size)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_released)
            return 0;
        if (const DWORD self = ::GetCurrentThreadId(); self != m_readerId) {
            if (m_reader)
                ::CloseHandle(m_reader);
            m_reader = nullptr;
            ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                              &m_reader, THREAD_TERMINATE, FALSE, 0);
            m_readerId = self;
        }
        m_reading = true;
    }
    DWORD n = 0;
    const BOOL read =
        ::ReadFile(m_handle, buffer, DWORD(size > 1u << 30 ? 1u << 30 : size), &n, nullptr);
    const DWORD error = read ? ERROR_SUCCESS : ::GetLastError();
    std::lock_guard lock(m_mutex);
    m_reading = false;
    if (read)
        return n;
    // A pipe's writer gone is its end, as the runtime's read has it.
    if (m_released || error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
        return 0;
    errno = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_INVALID_HANDLE ? EBADF : EIO;
    return -1;
}

inline std::int64_t DescriptorReader::seek(std::int64_t offset, int whence)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_released)
            return 0; // as on the null device
    }
    if (m_handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // The system keeps a position for a pipe too, and moves it without complaint.
    if (::GetFileType(m_handle) != FILE_TYPE_DISK) {
        errno = ESPIPE;
        return -1;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    const DWORD method = whence == SEEK_SET   ? FILE_BEGIN
                         : whence == SEEK_END ? FILE_END
                                              : FILE_CURRENT;
    if (!::SetFilePointerEx(m_handle, distance, &position, method)) {
        errno = EINVAL;
        return -1;
    }
    return position.QuadPart;
}

inline std::int64_t DescriptorReader::regularFileSize()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_released)
            return -1;
    }
    LARGE_INTEGER size;
    if (m_handle == INVALID_HANDLE_VALUE || ::GetFileType(m_handle) != FILE_TYPE_DISK ||
        !::GetFileSizeEx(m_handle, &size))
        return -1;
    return size.QuadPart;
}

inline void DescriptorReader::release()
{
    std::unique_lock lock(m_mutex);
    m_released = true;
    // The reader notes itself before it calls the system: until its read is there to cancel, it
    // is a few instructions from it. The lock is let go between tries, for a read that returned
    // meanwhile to note its end; the limit is for a system that never finds the read.
    const ULONGLONG until = ::GetTickCount64() + 100;
    while (m_reading && m_reader && !::CancelSynchronousIo(m_reader) &&
           ::GetLastError() == ERROR_NOT_FOUND && ::GetTickCount64() < until) {
        lock.unlock();
        ::SwitchToThread();
        lock.lock();
    }
}

#else

inline DescriptorReader::~DescriptorReader()
{
    reset();
}

inline void DescriptorReader::reset(int descriptor)
{
    if (m_descriptor >= 0)
        Descriptor::Close(m_descriptor);
    m_descriptor = descriptor;
}

inline std::int64_t DescriptorReader::read(void *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_descriptor, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

inline std::int64_t DescriptorReader::seek(std::int64_t offset, int whence)
{
    return ::lseek(m_descriptor, off_t(offset), whence);
}

inline std::int64_t DescriptorReader::regularFileSize()
{
    struct stat status = {};
    return ::fstat(m_descriptor, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
}

inline void DescriptorReader::release()
{
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0 && m_descriptor >= 0)
        ::dup2(null, m_descriptor);
    if (null >= 0)
        Descriptor::Close(null);
}

#endif
