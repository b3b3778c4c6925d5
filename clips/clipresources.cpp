/*
 * Builds the clips' resource paths and finds the warm-up clip.
 */
#include "clipresources.h"

#include "kanatable.h"

#include <QResource>

QString ClipResources::prefix()
{
    return QStringLiteral(SUMIRO_CLIP_PREFIX);
}

QString ClipResources::path(int clipNumber)
{
    return prefix() + QLatin1Char('/') + ResourceName(clipNumber);
}

QByteArray ClipResources::warmUpClip()
{
    // A compressed resource counts as absent, because data() would give its packed bytes, not the
    // clip itself.
    const QResource clip(QStringLiteral(SUMIRO_WARM_UP_CLIP));
    if (!clip.isValid() || clip.compressionAlgorithm() != QResource::NoCompression)
        return {};
    return QByteArray::fromRawData(reinterpret_cast<const char *>(clip.data()),
                                   qsizetype(clip.size()));
}
