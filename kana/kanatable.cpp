#include "kanatable.h"

#include <iterator>

namespace {

// The edition and the rows of the table's data file, written out by the configure step.
#include "edition.inc"

constexpr KanaRow kRows[] = {
#include "kanarows.inc"
};
static_assert(std::size(kRows) == RSMaxNum, "the data file holds one row per list entry");

} // namespace

const KanaEdition &Edition()
{
    return kEdition;
}

const KanaRow &KanaRowOf(int clipNumber)
{
    Q_ASSERT(clipNumber >= 1 && clipNumber <= RSMaxNum);
    return kRows[static_cast<std::size_t>(clipNumber - 1)];
}

QString ListText(int clipNumber)
{
    return QStringLiteral("\u3000\u3000") + QChar(KanaRowOf(clipNumber).kana);
}

QString ResourceName(int clipNumber)
{
    return QString::fromLatin1(KanaRowOf(clipNumber).clipName).toUpper();
}
