#pragma once

#include "catalogue.h"

#include <QByteArray>

// The bytes of clip n as the open catalogue holds them.
inline QByteArray StoredClipBytes(int n)
{
    const QByteArrayView bytes = RSKata[static_cast<std::size_t>(n)]->Memory();
    return QByteArray(bytes.data(), bytes.size());
}
