/*
 * Makes a pipe and feeds it from a thread of its own: the first part, a sleep, then the rest. The
 * constructor starts the thread only once the pipe exists, so an empty file name also means that
 * there is no writer. The writer reports its progress through two atomic flags, one set when a
 * reader has opened the pipe and one when the sleep is over. The destructor frees a writer still
 * waiting for a reader, joins it, and only then gives up the pipe.
 */
#include "stalledpipe.h"

#include "processinfo.h"

#include <QCoreApplication>
#include <QFile>

#ifdef _WIN32
#include <qt_windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

StalledPipe::StalledPipe(QByteArray bytes, qsizetype firstPart, std::chrono::milliseconds stall)
    : m_bytes(std::move(bytes)), m_firstPart(firstPart), m_stall(stall)
{
    // Pipe names are shared by the whole machine, so the process id is added to the counter to
    // keep parallel runs apart.
    static std::atomic<int> made = 0;
    const QString name = QStringLiteral(R"(\\.\pipe\stalled-%1-%2.wmv)")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++made);
    // Duplex only so that its own end can tell whether the reader's is still open.
    const HANDLE pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t *>(name.utf16()),
                                         PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                         PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                         65536, 65536, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return;
    m_pipe = pipe;
    m_fileName = name;
    // Started last, because the thread uses the handle set above.
    m_writer = std::thread([this] { write(); });
}

StalledPipe::~StalledPipe()
{
    // A reader that never came: the writer waits for one.
    if (m_writer.joinable() && !m_opened) {
        // Opening the pipe here lets the writer's wait end; the writer can still sleep its full
        // stall before the join returns.
        const HANDLE reader =
            CreateFileW(reinterpret_cast<const wchar_t *>(m_fileName.utf16()), GENERIC_READ, 0,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(reader);
    }
    if (m_writer.joinable())
        m_writer.join();
    if (m_pipe)
        CloseHandle(m_pipe);
}

bool StalledPipe::readerHoldsIt() const
{
    DWORD available = 0;
    // Peeking fails once the other end is closed, and also after the writer has disconnected.
    return m_opened && PeekNamedPipe(m_pipe, nullptr, 0, nullptr, &available, nullptr);
}

void StalledPipe::write()
{
    const HANDLE pipe = m_pipe;
    // A reader that came between the pipe's creation and this call is reported as an error, though
    // the pipe is connected.
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
        return;
    m_opened = true;
    const auto writeAll = [pipe](const char *data, qsizetype size) {
        DWORD written = 0;
        return WriteFile(pipe, data, DWORD(size), &written, nullptr) && qsizetype(written) == size;
    };
    // After a failed first part the sleep and its flag still follow, but the rest is not sent.
    const bool first = writeAll(m_bytes.constData(), m_firstPart);
    std::this_thread::sleep_for(m_stall);
    m_stallOver = true;
    if (first && writeAll(m_bytes.constData() + m_firstPart, m_bytes.size() - m_firstPart))
        FlushFileBuffers(pipe); // until the reader has it all: the pipe's end drops what is left
    DisconnectNamedPipe(pipe);
}

#else

StalledPipe::StalledPipe(QByteArray bytes, qsizetype firstPart, std::chrono::milliseconds stall)
    : m_bytes(std::move(bytes)), m_firstPart(firstPart), m_stall(stall)
{
    std::signal(SIGPIPE, SIG_IGN); // a write after the reader has gone fails, no more
    static std::atomic<int> made = 0;
    // The name is relative, so the current directory must stay the same until the destructor has
    // removed the FIFO.
    const QString name = QStringLiteral("stalled-%1.wmv").arg(++made);
    if (::mkfifo(QFile::encodeName(name).constData(), 0600) != 0)
        return;
    m_fileName = name;
    m_writer = std::thread([this] { write(); });
}

StalledPipe::~StalledPipe()
{
    // A reader that never came: the writer waits for one.
    if (m_writer.joinable() && !m_opened) {
        // Non-blocking, this open returns at once and releases the writer's own open.
        const int reader =
            ::open(QFile::encodeName(m_fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader >= 0)
            ::close(reader);
    }
    // Joined before the unlink, since the writer opens the FIFO by name.
    if (m_writer.joinable())
        m_writer.join();
    if (!m_fileName.isEmpty())
        ::unlink(QFile::encodeName(m_fileName).constData());
}

// The count covers this process only, so the reader must be in it; once the writer closes its end
// the answer is false.
bool StalledPipe::readerHoldsIt() const
{
    // Its own end and the reader's.
    return m_opened && ProcessInfo::OpenDescriptorsOn(m_fileName) == 2;
}

void StalledPipe::write()
{
    // Blocks until a reader opens the FIFO.
    const int fifo = ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_CLOEXEC);
    if (fifo < 0)
        return;
    m_opened = true;
    const auto writeAll = [fifo](const char *data, qsizetype size) {
        // A blocking write waits for room, so a part larger than the pipe's capacity returns only
        // as the reader drains it.
        return ::write(fifo, data, std::size_t(size)) == size;
    };
    const bool first = writeAll(m_bytes.constData(), m_firstPart);
    std::this_thread::sleep_for(m_stall);
    m_stallOver = true;
    if (first)
        writeAll(m_bytes.constData() + m_firstPart, m_bytes.size() - m_firstPart);
    ::close(fifo);
}

#endif
