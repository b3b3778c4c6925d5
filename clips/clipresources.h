#pragma once

#include <QString>

// Where the built-in clips are: each katakana's clip is an uncompressed resource under its stored
// name, e.g. ":/clips/KAKATA".
class ClipResources
{
public:
    static QString path(int clipNumber);
};
