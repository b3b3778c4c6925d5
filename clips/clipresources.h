#pragma once

#include <QByteArray>
#include <QString>

// Where the built-in clips are: each katakana's clip is an uncompressed resource under its stored
// name.
class ClipResources
{
public:
    // The prefix the clips are stored under, ":/clips".
    static QString prefix();
    // The one spelling of clip clipNumber's resource path, e.g. ":/clips/KAKATA".
    static QString path(int clipNumber);
    // The playback engine's warm-up clip, read in place from the program's image; empty when the
    // program was built without it.
    static QByteArray warmUpClip();
};
