#include "filehandle.h"

#include "descriptor.h"

#ifdef Q_OS_WIN
#include <QDir>

#include <qt_windows.h>
#else
#include "systemnames.h"

#include <cstring>
#endif

#include <array>

void FileHandle::reset(int descriptor)
{
    if (m_descriptor >= 0)
        Descriptor::Close(m_descriptor);
    m_descriptor = descriptor;
}

namespace {

// The reading end once all bytes are in, the writing end closed either way.
FileHandle Filled(std::array<int, 2> ends, QByteArrayView bytes)
{
    FileHandle reading(ends[0]);
    FileHandle writing(ends[1]);
    while (!bytes.isEmpty()) {
#ifdef Q_OS_WIN
        const int n = ::_write(writing.get(), bytes.data(), unsigned(bytes.size()));
#else
        const ssize_t n = ::write(writing.get(), bytes.data(), std::size_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
#endif
        if (n <= 0)
            return {};
        bytes = bytes.sliced(n);
    }
    return reading;
}

} // namespace

#ifdef Q_OS_WIN

FileHandle ReadableBytes(QByteArrayView bytes)
{
    // The size asked for is the pipe's buffer, so every write goes in at once.
    std::array<int, 2> ends{};
    if (::_pipe(ends.data(), unsigned(bytes.size()) + 4096u, _O_BINARY | _O_NOINHERIT) != 0)
        return {};
    return Filled(ends, bytes);
}

FileHandle OpenFileForReading(const QString &fileName, QString &error)
{
    // Shared for deleting too, so that another copy's write can replace the name meanwhile.
    const HANDLE file =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(fileName).utf16()),
                      GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = qt_error_string(int(::GetLastError()));
        return {};
    }
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        error = qt_error_string(int(::GetLastError()));
        ::CloseHandle(file);
    }
    return FileHandle(descriptor);
}

#else

FileHandle ReadableBytes(QByteArrayView bytes)
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        return {};
#ifdef F_SETPIPE_SZ
    if (bytes.size() > ::fcntl(ends[1], F_GETPIPE_SZ))
        ::fcntl(ends[1], F_SETPIPE_SZ, int(bytes.size()));
#endif
    // What does not fit fails the write rather than wait for a reader.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    return Filled(ends, bytes);
}

FileHandle OpenFileForReading(const QString &fileName, QString &error)
{
    FileHandle file(::open(SystemName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isValid())
        error = QString::fromLocal8Bit(std::strerror(errno));
    return file;
}

#endif
