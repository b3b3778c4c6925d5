#include "clipresources.h"

#include "katakanatable.h"

QString ClipResources::path(int clipNumber)
{
    return QStringLiteral(":/clips/") + ResourceName(clipNumber);
}
