#pragma once

#include "exception.h"
#include "filehandle.h"
#include "replacingfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

// A file that could not be written: its message is the error box's, in Japanese,
// "ファイル "<full path>" を作成できません。<cause>"; the command line words it in English.
class FileWriteError : public Exception
{
public:
    // path empty: the standard output.
    FileWriteError(const QString &path, WriteFailure failure);

    const QString &path() const noexcept { return m_path; }
    const WriteFailure &failure() const noexcept { return m_failure; }
    // For a command's standard error: "cannot write <path>: <cause>", "<path> is read-only",
    // "<path> is a folder".
    QString englishMessage() const;

private:
    QString m_path;
    WriteFailure m_failure;
};

// A file written through a device, for writers that take one (QPdfWriter, page by page), as
// ReplacingFile writes it. Throws FileWriteError when the file cannot be made.
class FileWriter final : public QIODevice
{
public:
    explicit FileWriter(const QString &fileName,
                        ReplacingFile::Options options = ReplacingFile::Durable);
    explicit FileWriter(ReplacingFile::StandardOutput,
                        ReplacingFile::Options options = ReplacingFile::Durable);
    ~FileWriter() override;

    bool isSequential() const override { return true; }
    // Puts what was written in place; throws FileWriteError when that or a write failed. Until
    // then the target is as it was (unless written into: a device, a FIFO).
    void commit();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool flushBuffer();
    [[noreturn]] void raise() const;

    ReplacingFile m_file;
    // Writers such as QPdfWriter write a few bytes at a time.
    QByteArray m_buffer;
};

// Writes data to fileName (relative names resolve against the current directory) as
// ReplacingFile does. Returns the bytes written, open for reading: a reader given it reads these
// bytes whatever another program puts under the name meanwhile. Throws FileWriteError on failure.
// options: with OwnName for the program's own files.
FileHandle WriteFileReplacing(const QString &fileName, QByteArrayView data,
                              ReplacingFile::Options options = ReplacingFile::NoOption);
