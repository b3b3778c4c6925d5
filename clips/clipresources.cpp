#include "clipresources.h"

#include "kanatable.h"

QString ClipResources::path(int clipNumber)
{
    return QStringLiteral(SUMIRO_CLIP_PREFIX) + ResourceName(clipNumber);
}
