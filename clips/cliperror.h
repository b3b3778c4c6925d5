#pragma once

#include <QString>

#include <exception>

// Every failure of the clip tools (bad stroke data, unreadable files, encoder errors); the message
// names what failed and where, so clipgen can print it as it is.
class ClipError : public std::exception
{
public:
    explicit ClipError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
