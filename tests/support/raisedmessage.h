#pragma once

#include "exception.h"

#include <QString>

#include <functional>

// The message of the program's exception that work raises; empty when it raises none.
inline QString RaisedMessage(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}
