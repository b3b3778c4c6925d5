#include "mediaengine.h"

#include "filehandle.h"
#include "videodecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include <cstdint>
#include <future>
#include <mutex>
#include <system_error>
#include <vector>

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
// The decoder that played the warm-up clip, for the first showing: its converter is set up for
// the size the window shows a clip at.
std::mutex warmedMutex;
std::unique_ptr<VideoDecoder> warmed;

// What a showing does for the first time in a process (the demuxer's, decoder's and
// converter's first pages, the codec's tables at the reduced size), done here: the warm-up clip
// played through to its end at half its size, as the window shows the clips, and back to its start.
// It is read as a showing reads a clip, through a descriptor.
void warmUp(VideoDecoder &decoder)
{
    FileHandle clip = ReadableBytes(warmUpClip);
    if (!clip.isValid() || !decoder.open(clip.release(), "warm-up.wmv"))
        return;
    const int width = decoder.width() / 2;
    const int height = decoder.height() / 2;
    decoder.setOutputSize(width, height);
    // As the player's own images: padded past the last row.
    std::vector<std::uint8_t> picture(std::size_t(width) * 4 * std::size_t(height) + 256);
    std::int64_t time = 0;
    while (decoder.next(time) == VideoDecoder::Result::Frame)
        decoder.convert(picture.data(), width * 4, width, height);
    decoder.rewind();
    decoder.close();
}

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
                std::unique_ptr<VideoDecoder> decoder(create());
                if (decoder && !warmUpClip.isEmpty())
                    warmUp(*decoder);
                std::lock_guard lock(warmedMutex);
                warmed = std::move(decoder);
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
    {
        std::lock_guard lock(warmedMutex);
        if (warmed)
            return std::move(warmed);
    }
    return std::unique_ptr<VideoDecoder>(create());
}

void SetWarmUpClip(QByteArray clip)
{
    warmUpClip = std::move(clip);
}

void SetLoadHook(std::function<void()> hook)
{
    loadHook = std::move(hook);
}

} // namespace MediaEngine
