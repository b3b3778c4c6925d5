#pragma once

#include <QString>

#include <exception>

// The error type raised by the platform layer, the program and the clip tools; its message is
// what the error box shows, or what clipgen prints. In the program exceptions never cross Qt's
// own frames: handlers are run under Application::Guard.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
