/*
 * Holds files open through the Win32 API and finds out how the system treats files that are open.
 * Both the holder and the probe go through one helper that opens an existing file for reading, so
 * the share mode is all that tells them apart. A failed open is explained by the thread's last
 * error, which has to be read before another system call replaces it.
 */
#include "heldfile.h"

#include "replacingfile.h"

#include <QDir>
#include <QTemporaryDir>

#include <qt_windows.h>

#include <utility>

namespace {

std::wstring nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

HANDLE openForReading(const QString &path, DWORD shareMode)
{
    return CreateFileW(nativeName(path).c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

QString lastError()
{
    return qt_error_string(int(GetLastError()));
}

} // namespace

namespace Faults {

HeldFile::HeldFile(const QString &path, unsigned long shareMode)
    : m_handle(openForReading(path, shareMode))
{
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null, so the other methods
    // compare with that value too.
    if (m_handle == INVALID_HANDLE_VALUE)
        m_error = lastError();
}

HeldFile::~HeldFile()
{
    close();
}

QByteArray HeldFile::readAll()
{
    QByteArray bytes;
    // A zero offset from FILE_BEGIN rewinds the handle, so a second call returns the whole file
    // again.
    LARGE_INTEGER start{};
    if (m_handle == INVALID_HANDLE_VALUE || !SetFilePointerEx(m_handle, start, nullptr, FILE_BEGIN))
        return bytes;
    char buffer[65536];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, which ends the loop; a failed read
    // ends it too, and the bytes gathered so far are returned.
    while (ReadFile(m_handle, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, qsizetype(read));
    return bytes;
}

void HeldFile::close()
{
    // The member is reset as the handle is closed, so the destructor does nothing after an
    // explicit close.
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE));
}

bool ReplacesOpenFiles()
{
    // Asked of the program's own file writing: a file put in place and held open as the player
    // holds a clip, then another written over it.
    static const bool replaces = [] {
        // The trial runs once, on the first call, and later calls return the stored answer. A
        // scratch folder or first file that cannot be made also counts as false.
        const QTemporaryDir scratch;
        const QString name = scratch.filePath(QStringLiteral("held"));
        ReplacingFile first(name);
        if (!scratch.isValid() || !first.write("first") || !first.commit())
            return false;
        const FileHandle held = first.takeHandle();
        ReplacingFile second(name);
        return second.write("second") && second.commit();
    }();
    return replaces;
}

std::optional<bool> IsOpenAnywhere(const QString &path)
{
    // Share mode 0 conflicts with any handle already open for reading or writing, whatever that
    // handle shares. The probe is closed at once so that it does not hold the file itself.
    const HANDLE probe = openForReading(path, 0);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    if (GetLastError() == ERROR_SHARING_VIOLATION)
        return true;
    return std::nullopt;
}

} // namespace Faults
