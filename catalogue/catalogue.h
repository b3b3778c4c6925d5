#pragma once

#include "kanatable.h"
#include "resourcestream.h"

#include <QByteArrayView>

#include <array>
#include <memory>

// The 71 clip streams, indexed by clip number 1 to RSMaxNum; entry 0 is unused.
extern std::array<std::unique_ptr<TResourceStream>, RSMaxNum + 1> RSKata;

// Opens streams 1 to RSMaxNum over the embedded clips. Copies nothing.
// Throws Exception("<clip name> リソースが見つかりません"), e.g. "KAkata", for a missing clip.
void OpenClips();

// The bytes from the first open clip's start to the last one's end, which hold every open clip;
// null when none is open.
QByteArrayView OpenClipsSpan();

// Writes the whole of clip clipNumber to fileName (relative to the current directory); returns
// the file written, open for reading. Throws Exception naming the file's full path when it cannot
// be created.
FileHandle WriteClip(int clipNumber, const QString &fileName);

// Destroys streams 1 to RSMaxNum in that order.
void ReleaseClips();
