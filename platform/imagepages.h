#pragma once

#include <QByteArrayView>

// Hands back to the system the resident pages over bytes (rounded out to whole pages) when they
// lie in a read-only segment of a loaded image, such as resources compiled into the executable.
// Such pages are never written, so the system reads them again from the file when they are next
// used. Bytes anywhere else, such as the heap, are left alone. Does nothing where the system
// cannot do this.
void ReleaseImagePages(QByteArrayView bytes);
