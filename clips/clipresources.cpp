#include "clipresources.h"

#include "kanatable.h"

QString ClipResources::prefix()
{
    return QStringLiteral(SUMIRO_CLIP_PREFIX);
}

QString ClipResources::path(int clipNumber)
{
    return prefix() + QLatin1Char('/') + ResourceName(clipNumber);
}
