#include "heldfile.h"

#include <QDir>
#include <QTemporaryDir>

#include <qt_windows.h>

#include <cstring>
#include <utility>
#include <vector>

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

// SetFileInformationByHandle's FileRenameInfoEx and its flags, from Windows 10 1607's headers.
constexpr auto kFileRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
constexpr DWORD kReplaceIfExists = 0x1;
constexpr DWORD kPosixSemantics = 0x2;

bool renameTo(HANDLE file, const std::wstring &target, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags)
{
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    // The older kind's ReplaceIfExists and the newer one's Flags are the same first field.
    std::memcpy(buffer.data(), &flags, sizeof flags);
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(file, kind, info, DWORD(buffer.size()));
}

// By POSIX semantics where the system has them, else the plain replace.
bool renameOver(HANDLE file, const std::wstring &target)
{
    return renameTo(file, target, kFileRenameInfoEx, kReplaceIfExists | kPosixSemantics) ||
           renameTo(file, target, FileRenameInfo, TRUE);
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
    LARGE_INTEGER start{};
    if (m_handle == INVALID_HANDLE_VALUE || !SetFilePointerEx(m_handle, start, nullptr, FILE_BEGIN))
        return bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(m_handle, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, qsizetype(read));
    return bytes;
}

void HeldFile::close()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE));
}

bool ReplacesOpenFiles()
{
    static const bool replaces = [] {
        const QTemporaryDir scratch;
        const std::wstring held = nativeName(scratch.filePath(QStringLiteral("held")));
        const std::wstring moved = nativeName(scratch.filePath(QStringLiteral("moved")));
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
        const HANDLE reader = CreateFileW(held.c_str(), GENERIC_READ, share, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        const HANDLE writer = CreateFileW(moved.c_str(), GENERIC_WRITE | DELETE, share, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool renamed = scratch.isValid() && reader != INVALID_HANDLE_VALUE &&
                             writer != INVALID_HANDLE_VALUE && renameOver(writer, held);
        for (const HANDLE file : {reader, writer}) {
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
        }
        return renamed;
    }();
    return replaces;
}

std::optional<bool> IsOpenAnywhere(const QString &path)
{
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
