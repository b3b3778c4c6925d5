#pragma once

#include <QString>

// The number of clips, and of entries in the katakana list.
inline constexpr int RSMaxNum = 71;

// One row of the catalogue. Clip numbers run from 1 to RSMaxNum; list position p shows clip p + 1.
struct KatakanaRow
{
    int clipNumber;
    char16_t katakana;
    const char *clipName; // as the catalogue asks for it, e.g. "KAkata"
    const char *reading;  // Hepburn romaji, for the learner
};

const KatakanaRow &KatakanaRowOf(int clipNumber);

// Two ideographic spaces, then the katakana: the list's item text.
QString ListText(int clipNumber);

// The name the clip is stored under: the clip name in capitals.
QString ResourceName(int clipNumber);
