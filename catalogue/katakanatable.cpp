/*
 * Keeps the fixed table of the kana clips and answers lookups by clip number. KatakanaRowOf() is
 * the one place that indexes the table; ListText() and ResourceName() each take their row from it
 * and build a string from one field. Clip numbers start at 1 and the array at 0, so row n must
 * stay at index n - 1. The number written in a row is not consulted by the lookup, so a row moved
 * out of place would be returned for another clip.
 */
#include "katakanatable.h"

#include <array>

namespace {

// Plain syllables in table order, then the voiced, then the half-voiced ones.
constexpr std::array<KatakanaRow, RSMaxNum> kRows{{
    {1, u'ア', "Akata", "a"},    {2, u'イ', "Ikata", "i"},     {3, u'ウ', "Ukata", "u"},
    {4, u'エ', "Ekata", "e"},    {5, u'オ', "Okata", "o"},     {6, u'カ', "KAkata", "ka"},
    {7, u'キ', "KIkata", "ki"},  {8, u'ク', "KUkata", "ku"},   {9, u'ケ', "KEkata", "ke"},
    {10, u'コ', "KOkata", "ko"}, {11, u'サ', "SAkata", "sa"},  {12, u'シ', "SIkata", "shi"},
    {13, u'ス', "SUkata", "su"}, {14, u'セ', "SEkata", "se"},  {15, u'ソ', "SOkata", "so"},
    {16, u'タ', "TAkata", "ta"}, {17, u'チ', "TIkata", "chi"}, {18, u'ツ', "TUkata", "tsu"},
    {19, u'テ', "TEkata", "te"}, {20, u'ト', "TOkata", "to"},  {21, u'ナ', "NAkata", "na"},
    {22, u'ニ', "NIkata", "ni"}, {23, u'ヌ', "NUkata", "nu"},  {24, u'ネ', "NEkata", "ne"},
    {25, u'ノ', "NOkata", "no"}, {26, u'ハ', "HAkata", "ha"},  {27, u'ヒ', "HIkata", "hi"},
    {28, u'フ', "HUkata", "fu"}, {29, u'ヘ', "HEkata", "he"},  {30, u'ホ', "HOkata", "ho"},
    {31, u'マ', "MAkata", "ma"}, {32, u'ミ', "MIkata", "mi"},  {33, u'ム', "MUkata", "mu"},
    {34, u'メ', "MEkata", "me"}, {35, u'モ', "MOkata", "mo"},  {36, u'ヤ', "YAkata", "ya"},
    {37, u'ユ', "YUkata", "yu"}, {38, u'ヨ', "YOkata", "yo"},  {39, u'ラ', "RAkata", "ra"},
    {40, u'リ', "RIkata", "ri"}, {41, u'ル', "RUkata", "ru"},  {42, u'レ', "REkata", "re"},
    {43, u'ロ', "ROkata", "ro"}, {44, u'ワ', "WAkata", "wa"},  {45, u'ヲ', "WOkata", "wo"},
    {46, u'ン', "Nkata", "n"},   {47, u'ガ', "GAkata", "ga"},  {48, u'ギ', "GIkata", "gi"},
    {49, u'グ', "GUkata", "gu"}, {50, u'ゲ', "GEkata", "ge"},  {51, u'ゴ', "GOkata", "go"},
    {52, u'ザ', "ZAkata", "za"}, {53, u'ジ', "ZIkata", "ji"},  {54, u'ズ', "ZUkata", "zu"},
    {55, u'ゼ', "ZEkata", "ze"}, {56, u'ゾ', "ZOkata", "zo"},  {57, u'ダ', "DAkata", "da"},
    {58, u'ヂ', "DIkata", "ji"}, {59, u'ヅ', "DUkata", "zu"},  {60, u'デ', "DEkata", "de"},
    {61, u'ド', "DOkata", "do"}, {62, u'バ', "BAkata", "ba"},  {63, u'ビ', "BIkata", "bi"},
    {64, u'ブ', "BUkata", "bu"}, {65, u'ベ', "BEkata", "be"},  {66, u'ボ', "BOkata", "bo"},
    {67, u'パ', "PAkata", "pa"}, {68, u'ピ', "PIkata", "pi"},  {69, u'プ', "PUkata", "pu"},
    {70, u'ペ', "PEkata", "pe"}, {71, u'ポ', "POkata", "po"},
}};

} // namespace

// The reference points into constant static storage, so it stays valid for the whole run.
const KatakanaRow &KatakanaRowOf(int clipNumber)
{
    // Precondition: 1 to RSMaxNum. Q_ASSERT compiles to nothing when QT_NO_DEBUG is defined, so
    // callers check input from outside first.
    Q_ASSERT(clipNumber >= 1 && clipNumber <= RSMaxNum);
    return kRows[static_cast<std::size_t>(clipNumber - 1)];
}

QString ListText(int clipNumber)
{
    // Two ideographic spaces go before the character, so clip 6 gives them followed by カ.
    return QStringLiteral("\u3000\u3000") + QChar(KatakanaRowOf(clipNumber).katakana);
}

QString ResourceName(int clipNumber)
{
    // Clip 6 turns "KAkata" into "KAKATA". The names stay distinct in capitals, unlike the
    // romanised field, where clips 53 and 58 are both "ji".
    return QString::fromLatin1(KatakanaRowOf(clipNumber).clipName).toUpper();
}
