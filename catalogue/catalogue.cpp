#include "catalogue.h"

#include "exception.h"

std::array<std::unique_ptr<TResourceStream>, RSMaxNum + 1> RSKata;

namespace {

const QString &clipPrefix()
{
    static const QString prefix = QStringLiteral(":/clips");
    return prefix;
}

} // namespace

void OpenClips()
{
    for (int n = 1; n <= RSMaxNum; ++n) {
        RSKata[static_cast<std::size_t>(n)] = std::make_unique<TResourceStream>(
            clipPrefix(), QString::fromLatin1(KatakanaRowOf(n).clipName));
    }
}

void WriteClip(int clipNumber, const QString &fileName)
{
    const auto &stream = RSKata.at(static_cast<std::size_t>(clipNumber));
    if (!stream) {
        throw Exception(QStringLiteral("%1 リソースが見つかりません")
                            .arg(QString::fromLatin1(KatakanaRowOf(clipNumber).clipName)));
    }
    stream->SaveToFile(fileName);
}

void ReleaseClips()
{
    for (int n = 1; n <= RSMaxNum; ++n)
        RSKata[static_cast<std::size_t>(n)].reset();
}
