#pragma once

#include <QPoint>
#include <QString>

// The X server's own pointer, moved and pressed through its XTest extension: events that reach
// the program as a mouse's do. X's headers stay in the .cpp, away from Qt's names.
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();
    XTestPointer(const XTestPointer &) = delete;
    XTestPointer &operator=(const XTestPointer &) = delete;

    // Empty when usable, else why not.
    QString error() const { return m_error; }
    void moveTo(QPoint global);
    void setButton(bool down);

private:
    void *m_display = nullptr;
    QString m_error;
};
