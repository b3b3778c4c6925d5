#include "mediaengine.h"

#include "filehandle.h"
#include "videodecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include <future>
#include <mutex>
#include <system_error>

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

QByteArray warmUpClip;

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
                delete create();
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

std::function<void()> loadHook;

std::mutex engineMutex;
std::shared_future<CreateVideoDecoderFunction> engine;

std::shared_future<CreateVideoDecoderFunction> startedLoad()
{
    std::lock_guard lock(engineMutex);
    if (!engine.valid()) {
        try {
            engine = std::async(std::launch::async, [] {
                         if (loadHook)
                             loadHook();
                         return load();
                     }).share();
        } catch (const std::system_error &error) {
            qWarning("cannot start loading the playback engine: %s", error.what());
        }
    }
    return engine;
}

} // namespace

namespace MediaEngine {

void StartLoading()
{
    startedLoad();
}

std::unique_ptr<VideoDecoder> CreateDecoder()
{
    const std::shared_future<CreateVideoDecoderFunction> loaded = startedLoad();
    const CreateVideoDecoderFunction create = loaded.valid() ? loaded.get() : nullptr;
    if (!create)
        return nullptr;
    return std::unique_ptr<VideoDecoder>(create());
}

void SetWarmUpClip(QByteArray clip)
{
    warmUpClip = std::move(clip);
}

FileHandle WarmUpClip()
{
    return warmUpClip.isEmpty() ? FileHandle() : ReadableBytes(warmUpClip);
}

void SetLoadHook(std::function<void()> hook)
{
    loadHook = std::move(hook);
}

} // namespace MediaEngine
