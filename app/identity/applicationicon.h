#pragma once

#include <QIcon>
#include <QString>

// An edition's icon (by its desktop id) from the resources built into the program, so it shows
// even when not installed. Needs a QGuiApplication. Null if the resource is missing.
QIcon ApplicationIcon(const QString &desktopId);
