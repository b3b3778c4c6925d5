/*
 * Loads the decoder module on a thread of its own and makes decoders with the function found in
 * it. Starting the load and asking for a decoder share one future, so whichever comes first starts
 * the load. The clip and the hook have no lock: set them before another thread can read them.
 */
#include "mediaengine.h"

#include "filehandle.h"
#include "runtimemodule.h"
#include "videodecoder.h"

#include <future>
#include <mutex>
#include <system_error>

namespace {

QByteArray warmUpClip;

CreateVideoDecoderFunction load()
{
    QString failure;
    const auto create = reinterpret_cast<CreateVideoDecoderFunction>(
        RuntimeModule::Load(QStringLiteral("sumiro-ffmpeg"), kCreateVideoDecoderSymbol, failure));
    if (!create) {
        qWarning("cannot load the playback engine: %s", qPrintable(failure));
        return nullptr;
    }
    // The first decoder sets the engine up: here, not in the first showing.
    delete create();
    return create;
}

std::function<void()> loadHook;

std::mutex engineMutex;
// Declared after loadHook, so destroyed before it: at exit its destructor waits for a load still
// running, which may be using the hook.
std::shared_future<CreateVideoDecoderFunction> engine;

std::shared_future<CreateVideoDecoderFunction> startedLoad()
{
    std::lock_guard lock(engineMutex);
    // A load that returned null still leaves a valid future, so it is not repeated; only a failed
    // thread start is.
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
    // Waits outside engineMutex; get() needs a valid future.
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
