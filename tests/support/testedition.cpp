#include "edition.h"

// Compiled once per edition (test_edition_<edition>), the one place where the edition is a
// compile-time name: SUMIRO_TEST_EDITION, and SUMIRO_TEST_CLIP_RESOURCE for its clips' resource.

QString TestEdition::Name()
{
    return QStringLiteral(SUMIRO_TEST_EDITION);
}

// Qt's resource macros declare their functions where they stand, which must be outside any
// namespace; the extra macro level expands the resource's name first.
#define SUMIRO_CLEANUP_RESOURCE(name) Q_CLEANUP_RESOURCE(name)
#define SUMIRO_INIT_RESOURCE(name) Q_INIT_RESOURCE(name)

void UnloadEditionClips()
{
    SUMIRO_CLEANUP_RESOURCE(SUMIRO_TEST_CLIP_RESOURCE);
}

void LoadEditionClips()
{
    SUMIRO_INIT_RESOURCE(SUMIRO_TEST_CLIP_RESOURCE);
}
