#pragma once

#include <QFont>
#include <QStringList>

// A font of family, falling back for Japanese text on the Japanese fonts Windows has, in the
// order Windows itself prefers them; where none is installed the system's own fallback applies.
inline QFont WithJapaneseFallbacks(const QString &family)
{
    QFont font(family);
    font.setFamilies({family, QStringLiteral("Meiryo"), QStringLiteral("Yu Gothic"),
                      QStringLiteral("MS UI Gothic")});
    return font;
}
