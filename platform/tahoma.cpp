#include "tahoma.h"

#include <QFontDatabase>
#include <QStandardPaths>

void ProvideTahoma()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        return;
    // One file looked up by name in the data folders (fonts-wine puts it in /usr/share); scanning
    // font folders would cost start-up time.
    const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("wine/fonts/tahoma.ttf"));
    if (!file.isEmpty())
        QFontDatabase::addApplicationFont(file);
}
