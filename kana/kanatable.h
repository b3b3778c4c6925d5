#pragma once

#include <QString>

// The number of clips, and of entries in the list.
inline constexpr int RSMaxNum = 71;

// One row of the catalogue. Clip numbers run from 1 to RSMaxNum; list position p shows clip p + 1.
struct KanaRow
{
    int clipNumber;
    char16_t kana;
    const char *clipName; // as the catalogue asks for it, e.g. "KAkata"
    const char *reading;  // Hepburn romaji, for the learner
};

// What makes one edition of the program: the script its table holds and how it presents itself.
struct KanaEdition
{
    const char *name;           // the edition's name, e.g. "katakana" (sumiro-sheet --katakana)
    const char16_t *caption;    // the window's title
    const char16_t *scriptName; // the script in Japanese, e.g. カタカナ
    const char *englishName;    // the script in the English title line, e.g. "Katakana"
    const char *desktopId;      // the desktop entry's and metainfo's id
    double penSpeed;            // in clip-frame pixels per second
};

// Each program links the table of its own edition: these are that table's.
const KanaEdition &Edition();
const KanaRow &KanaRowOf(int clipNumber);

// Two ideographic spaces, then the kana: the list's item text.
QString ListText(int clipNumber);

// The name the clip is stored under: the clip name in capitals.
QString ResourceName(int clipNumber);
