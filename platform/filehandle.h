#pragma once

#include <QByteArrayView>
#include <QString>

#include <utility>

// An open file's descriptor (the C runtime's, on Windows too), closed when the handle goes: how a
// file the program wrote is handed on to what reads it, so the reader gets that file whatever has
// become of its name since.
class FileHandle final
{
public:
    FileHandle() = default;
    explicit FileHandle(int descriptor) : m_descriptor(descriptor) {}
    FileHandle(FileHandle &&other) noexcept : m_descriptor(other.release()) {}
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle() { reset(); }

    bool isValid() const { return m_descriptor >= 0; }
    int get() const { return m_descriptor; }
    // The caller closes it from now on.
    int release() { return std::exchange(m_descriptor, -1); }
    void reset(int descriptor = -1);

private:
    int m_descriptor = -1;
};

// fileName opened for reading, as the system spells the name; invalid, with the system's words
// for the cause in error, when it cannot be. On Windows others may still replace or remove it.
FileHandle OpenFileForReading(const QString &fileName, QString &error);

// bytes to be read through a handle as a file's are: a pipe that holds them all, its writing end
// closed, so no reader ever waits; invalid when the system's pipe cannot hold them.
FileHandle ReadableBytes(QByteArrayView bytes);
