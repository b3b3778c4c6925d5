#include "applicationicon.h"

#include <QPixmap>

QIcon ApplicationIcon()
{
    // Checked here so a resource lost at link time shows as a null icon, not a blank one.
    const QPixmap pixmap(QStringLiteral(":/identity/io.github.sumiro.Sumiro.png"));
    if (pixmap.isNull())
        return {};
    return QIcon(pixmap);
}
