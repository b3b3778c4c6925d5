#include "catalogue.h"

#include "clipresources.h"
#include "exception.h"
#include "imagepages.h"

#include <QScopeGuard>

std::array<std::unique_ptr<TResourceStream>, RSMaxNum + 1> RSKata;

namespace {

// Reading a clip maps the executable's pages around it, whole page-cache blocks at a time that
// take in its neighbours, so the clips would pile up in memory as one after another is used.
// After each read the pages of all of them go back; the file holds them when they are next read.
void releaseClipPages()
{
    if (const QByteArrayView span = OpenClipsSpan(); !span.isNull())
        ReleaseImagePages(span);
}

} // namespace

QByteArrayView OpenClipsSpan()
{
    const char *first = nullptr;
    const char *end = nullptr;
    for (const auto &stream : RSKata) {
        if (!stream)
            continue;
        const QByteArrayView bytes = stream->Memory();
        first = first ? qMin(first, bytes.data()) : bytes.data();
        end = qMax(end, bytes.data() + bytes.size());
    }
    return first ? QByteArrayView(first, end) : QByteArrayView();
}

void OpenClips()
{
    // By the clip's name as the catalogue asks for it, which a missing clip's message shows.
    for (int n = 1; n <= RSMaxNum; ++n) {
        RSKata[static_cast<std::size_t>(n)] = std::make_unique<TResourceStream>(
            ClipResources::prefix(), QString::fromLatin1(KanaRowOf(n).clipName));
    }
    releaseClipPages();
}

FileHandle WriteClip(int clipNumber, const QString &fileName)
{
    const auto &stream = RSKata.at(static_cast<std::size_t>(clipNumber));
    if (!stream) {
        throw Exception(QStringLiteral("%1 リソースが見つかりません")
                            .arg(QString::fromLatin1(KanaRowOf(clipNumber).clipName)));
    }
    const auto release = qScopeGuard(releaseClipPages);
    return stream->SaveToFile(fileName);
}

void ReleaseClips()
{
    for (int n = 1; n <= RSMaxNum; ++n)
        RSKata[static_cast<std::size_t>(n)].reset();
}
