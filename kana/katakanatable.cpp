#include "katakanatable.h"

#include <iterator>

namespace {

// The rows of the table's data file, written out by the configure step.
constexpr KatakanaRow kRows[] = {
#include "kanarows.inc"
};
static_assert(std::size(kRows) == RSMaxNum, "the data file holds one row per list entry");

} // namespace

const KatakanaRow &KatakanaRowOf(int clipNumber)
{
    Q_ASSERT(clipNumber >= 1 && clipNumber <= RSMaxNum);
    return kRows[static_cast<std::size_t>(clipNumber - 1)];
}

QString ListText(int clipNumber)
{
    return QStringLiteral("\u3000\u3000") + QChar(KatakanaRowOf(clipNumber).katakana);
}

QString ResourceName(int clipNumber)
{
    return QString::fromLatin1(KatakanaRowOf(clipNumber).clipName).toUpper();
}
