// Windows: the part file is written through a handle that may rename it, and put in place by
// renaming that handle over the target, the system's atomic replace.
#include "replacingfile.h"

#include "partfiles.h"

#include <QDir>
#include <QFileInfo>

#include <qt_windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// FILE_INFO_BY_HANDLE_CLASS's FileRenameInfoEx and its flags, from Windows 10 1607's headers.
constexpr auto kFileRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

QString causeOf(DWORD error)
{
    return qt_error_string(int(error));
}

HANDLE handleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

std::uint64_t ticksOf(const FILETIME &time)
{
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A run killed between creating its part file and the rename leaves the file behind; those of
// this name that no write can still be making go now.
void removeStaleParts(const std::wstring &dir, const std::wstring &name)
{
    const std::wstring pattern = dir + L"\\." + name + L".*.part";
    WIN32_FIND_DATAW found = {};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !PartFiles::IsOf(std::wstring_view(found.cFileName), std::wstring_view(name)))
            continue;
        if (ticksOf(now) - ticksOf(found.ftLastWriteTime) >
            std::uint64_t(ReplacingFile::kStalePartSeconds) * kTicksPerSecond)
            ::DeleteFileW((dir + L"\\" + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

bool renameTo(HANDLE file, const std::wstring &target, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags)
{
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    // ReplaceIfExists or, for the newer kind, Flags: the first field either way.
    std::memcpy(buffer.data(), &flags, sizeof flags);
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    return ::SetFileInformationByHandle(file, kind, info, DWORD(buffer.size()));
}

// POSIX semantics replace a target that others read with FILE_SHARE_DELETE, as the player reads
// its clips; systems before Windows 10 1607, other file systems and Wine know only the plain
// replace.
bool renameOver(HANDLE file, const std::wstring &target)
{
    if (renameTo(file, target, kFileRenameInfoEx, kRenameReplaceIfExists | kRenamePosixSemantics))
        return true;
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED)
        return false;
    return renameTo(file, target, FileRenameInfo, TRUE);
}

// Whether another program has the file open without letting it be removed: a replace refused
// for that is told as the sharing violation it is, not as a denied access.
bool heldOpen(const std::wstring &path)
{
    const HANDLE file =
        ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION;
    ::CloseHandle(file);
    return false;
}

} // namespace

ReplacingFile::ReplacingFile(const QString &fileName, Options options)
    : m_options(options),
      m_target(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()).toStdWString()),
      m_targetPath(QFileInfo(fileName).absoluteFilePath())
{
    if (fileName.isEmpty()) {
        fail(WriteFailure::Kind::NoFileName);
        return;
    }
    const std::size_t slash = m_target.find_last_of(L'\\');
    const std::wstring dir = m_target.substr(0, slash);
    const std::wstring name = m_target.substr(slash + 1);
    removeStaleParts(dir, name);
    DWORD error = ERROR_SUCCESS;
    // Created exclusively, so nothing planted under that name can be opened instead. The handle
    // may rename the file (DELETE); others may read it and, once it is in place, replace it.
    for (int attempt = 0; attempt < PartFiles::kAttempts; ++attempt) {
        m_part = dir + L'\\' + PartFiles::Fresh(std::wstring_view(name));
        const HANDLE file = ::CreateFileW(m_part.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
            if (m_descriptor < 0) {
                error = ERROR_TOO_MANY_OPEN_FILES;
                ::CloseHandle(file);
                ::DeleteFileW(m_part.c_str());
            }
            break;
        }
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    m_created = m_descriptor >= 0;
    if (!m_created)
        fail(int(error));
}

// The standard output in binary mode, so that the C runtime turns no byte into a line end.
ReplacingFile::ReplacingFile(StandardOutput, Options options)
    : m_options(options), m_descriptor(_fileno(stdout)), m_ownsDescriptor(false)
{
    if (m_descriptor < 0 || ::_setmode(m_descriptor, _O_BINARY) == -1)
        fail(int(ERROR_INVALID_HANDLE));
}

ReplacingFile::~ReplacingFile()
{
    if (m_descriptor >= 0 && m_ownsDescriptor)
        ::_close(m_descriptor);
    if (m_created && !m_committed)
        ::DeleteFileW(m_part.c_str());
}

bool ReplacingFile::fail(int error)
{
    return fail(WriteFailure::Kind::System, causeOf(DWORD(error)));
}

bool ReplacingFile::write(QByteArrayView data)
{
    if (failed())
        return false;
    const HANDLE file = handleOf(m_descriptor);
    qsizetype done = 0;
    while (done < data.size()) {
        const auto chunk = DWORD(std::min<qsizetype>(data.size() - done, qsizetype(1) << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data.data() + done, chunk, &written, nullptr))
            return fail(int(::GetLastError()));
        if (written == 0)
            return fail(int(ERROR_WRITE_FAULT));
        done += written;
    }
    return true;
}

bool ReplacingFile::seek(qint64 position)
{
    if (failed())
        return false;
    LARGE_INTEGER to = {};
    to.QuadPart = position;
    return ::SetFilePointerEx(handleOf(m_descriptor), to, nullptr, FILE_BEGIN) ||
           fail(int(::GetLastError()));
}

qint64 ReplacingFile::pos() const
{
    LARGE_INTEGER at = {};
    return m_descriptor >= 0 &&
                   ::SetFilePointerEx(handleOf(m_descriptor), LARGE_INTEGER{}, &at, FILE_CURRENT)
               ? at.QuadPart
               : -1;
}

qint64 ReplacingFile::size() const
{
    LARGE_INTEGER size = {};
    return m_descriptor >= 0 && ::GetFileSizeEx(handleOf(m_descriptor), &size) ? size.QuadPart : -1;
}

bool ReplacingFile::commit()
{
    if (failed())
        return false;
    const HANDLE file = handleOf(m_descriptor);
    if (!m_ownsDescriptor) {
        // A console or a pipe keeps nothing to flush.
        if (m_options & Durable)
            ::FlushFileBuffers(file);
        m_committed = true;
        return true;
    }
    if ((m_options & Durable) && !::FlushFileBuffers(file))
        return fail(int(::GetLastError()));
    if (!renameOver(file, m_target)) {
        DWORD error = ::GetLastError();
        if ((error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) &&
            heldOpen(m_target))
            error = ERROR_SHARING_VIOLATION;
        return fail(int(error));
    }
    m_committed = true;
    // What reads the file holds it for reading only, sharing everything, so that another program
    // may open it by name meanwhile. WriteFile has told every failure.
    const HANDLE reader =
        ::ReOpenFile(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    const int descriptor =
        reader == INVALID_HANDLE_VALUE
            ? -1
            : ::_open_osfhandle(reinterpret_cast<intptr_t>(reader), _O_RDONLY | _O_BINARY);
    if (descriptor >= 0) {
        ::_close(std::exchange(m_descriptor, -1));
        m_reader = FileHandle(descriptor);
        return true;
    }
    if (reader != INVALID_HANDLE_VALUE)
        ::CloseHandle(reader);
    // Without a second handle the writer's reads it.
    ::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
    m_reader = FileHandle(std::exchange(m_descriptor, -1));
    return true;
}
