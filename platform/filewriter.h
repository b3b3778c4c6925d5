#pragma once

#include <QByteArrayView>
#include <QString>

// Writes data to fileName (relative names resolve against the current directory) by writing a new
// file beside it and renaming it over the target. A symlink at the target is replaced, never
// followed, and a failed write never leaves a cut-off file under the target's name.
// Throws Exception("ファイル "<full path>" を作成できません。<cause>") on failure.
void WriteFileReplacing(const QString &fileName, QByteArrayView data);
