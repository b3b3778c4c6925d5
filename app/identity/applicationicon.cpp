#include "applicationicon.h"

#include <QPixmap>

QIcon ApplicationIcon(const QString &desktopId)
{
    // Checked here so a resource lost at link time shows as a null icon, not a blank one.
    const QPixmap pixmap(QStringLiteral(":/identity/%1.png").arg(desktopId));
    if (pixmap.isNull())
        return {};
    return QIcon(pixmap);
}
