#include "mediaengine.h"

#include "videodecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include <future>
#include <mutex>

namespace {

// Where the module lies relative to the executable: installed, SUMIRO_ENGINE_SUBDIR (the
// library folder's sumiro/ seen from the program folder); in the build tree the same, since it
// mirrors the installed layout; beside the executable, as on Windows.
QStringList moduleCandidates()
{
    const QString dir = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(dir + QStringLiteral("/" SUMIRO_ENGINE_SUBDIR "/sumiro-ffmpeg")),
            dir + QStringLiteral("/sumiro-ffmpeg")};
}

// FFmpeg's libraries stay for the life of the process: a QLibrary that goes never unloads.
std::unique_ptr<QLibrary> engineLibrary;

CreateVideoDecoderFunction load()
{
    QString failure;
    for (const QString &candidate : moduleCandidates()) {
        // Every symbol is bound now, on this thread, rather than at its first call on the GUI
        // thread.
        auto library = std::make_unique<QLibrary>(candidate);
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (library->load()) {
            if (auto create = reinterpret_cast<CreateVideoDecoderFunction>(
                    library->resolve(kCreateVideoDecoderSymbol))) {
                engineLibrary = std::move(library);
                // The first decoder sets the engine up: here, not in the first showing.
                std::unique_ptr<VideoDecoder>(create()).reset();
                return create;
            }
        }
        // The first cause that is more than a candidate not being there.
        const QString error = library->errorString();
        if (failure.isEmpty() ||
            (failure.contains(u"No such file") && !error.contains(u"No such file")))
            failure = error;
    }
    qWarning("cannot load the playback engine: %s", qPrintable(failure));
    return nullptr;
}

std::once_flag started;
std::shared_future<CreateVideoDecoderFunction> engine;

} // namespace

namespace MediaEngine {

void StartLoading()
{
    std::call_once(started, [] { engine = std::async(std::launch::async, load).share(); });
}

std::unique_ptr<VideoDecoder> CreateDecoder()
{
    StartLoading();
    const CreateVideoDecoderFunction create = engine.get();
    return std::unique_ptr<VideoDecoder>(create ? create() : nullptr);
}

} // namespace MediaEngine
