#pragma once

#include <QIcon>

// The program's icon from the resources built into it, so it shows even when not installed.
// Needs a QGuiApplication. Null if the resource is missing.
QIcon ApplicationIcon();
