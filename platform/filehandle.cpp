#include "filehandle.h"

#include "descriptor.h"

#ifdef Q_OS_WIN
#include <QDir>

#include <qt_windows.h>
#else
#include "systemnames.h"

#include <cstring>
#endif

void FileHandle::reset(int descriptor)
{
    if (m_descriptor >= 0)
        Descriptor::Close(m_descriptor);
    m_descriptor = descriptor;
}

#ifdef Q_OS_WIN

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

FileHandle OpenFileForReading(const QString &fileName, QString &error)
{
    FileHandle file(::open(SystemName(fileName).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isValid())
        error = QString::fromLocal8Bit(std::strerror(errno));
    return file;
}

#endif
