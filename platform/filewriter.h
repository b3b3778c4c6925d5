#pragma once

#include "filehandle.h"

#include <QByteArrayView>
#include <QString>

// Writes data to fileName (relative names resolve against the current directory) by writing a new
// file beside it and renaming it over the target. A symlink at the target is replaced, never
// followed, and a failed write never leaves a cut-off file under the target's name.
// Returns the file written, open for reading: a reader given it reads these bytes whatever
// another program puts under the name meanwhile.
// Throws Exception("ファイル "<full path>" を作成できません。<cause>") on failure.
FileHandle WriteFileReplacing(const QString &fileName, QByteArrayView data);
