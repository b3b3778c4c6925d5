#include "filewriter.h"

#include "exception.h"
#include "replacingfile.h"

#include <QDir>

FileHandle WriteFileReplacing(const QString &fileName, QByteArrayView data)
{
    ReplacingFile file(fileName);
    if (!file.write(data) || !file.commit()) {
        throw Exception(QStringLiteral("ファイル \"%1\" を作成できません。%2")
                            .arg(QDir::toNativeSeparators(file.targetPath()), file.error()));
    }
    return file.takeHandle();
}
