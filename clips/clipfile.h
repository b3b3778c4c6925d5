#pragma once

#include <QString>

// A clip's file as the build embeds it.
class ClipFile
{
public:
    // Draws clip clipNumber from the KanjiVG files in svgDir and encodes it to fileName, titled
    // with its katakana. Throws Exception.
    static void write(int clipNumber, const QString &svgDir, const QString &fileName);
};
