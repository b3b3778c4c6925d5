#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

// A real stalled read: bytes that come through a pipe, the first part at once and the rest only
// after a stall, as a file on a hung network share sends them. A FIFO on POSIX systems, a named
// pipe on Windows; a thread of its own writes it once a reader has opened it. The FIFO is made in
// the current directory.
class StalledPipe final
{
public:
    StalledPipe(QByteArray bytes, qsizetype firstPart, std::chrono::milliseconds stall);
    // Waits for the writer, which ends once the rest is written or the reader has gone.
    ~StalledPipe();
    StalledPipe(const StalledPipe &) = delete;
    StalledPipe &operator=(const StalledPipe &) = delete;

    // The name a reader opens it by (ending in the bytes' extension, .wmv); empty when the pipe
    // could not be made.
    QString fileName() const { return m_fileName; }
    bool stallOver() const { return m_stallOver; }
    // Whether the reader still has its end open.
    bool readerHoldsIt() const;

private:
    void write();

    const QByteArray m_bytes;
    const qsizetype m_firstPart;
    const std::chrono::milliseconds m_stall;
    QString m_fileName;
    std::atomic<bool> m_opened = false;
    std::atomic<bool> m_stallOver = false;
#ifdef _WIN32
    void *m_pipe = nullptr;
#endif
    std::thread m_writer;
};
