#pragma once

#include "filehandle.h"

#include <QByteArray>

#include <functional>
#include <memory>

class VideoDecoder;

// The decoding engine, a module of our own with FFmpeg linked into it. It is loaded once per
// process, on a thread of its own, so neither the window's first paint nor the GUI thread waits
// for the dynamic linker or FFmpeg's set-up.
namespace MediaEngine {

// Starts loading the engine, once; returns at once. When no thread can be started for it (a
// limit on processes), nothing is loading and the next call tries again.
void StartLoading();

// A new decoder; waits for the load when it is still going on. Null when the engine cannot be
// loaded (its module missing or broken, or no thread to load it on): then
// the machine has no media device for the clips.
std::unique_ptr<VideoDecoder> CreateDecoder();

// The clip a player plays through on its own decoding thread before its first showing, with
// nothing shown, so that the first showing finds the demuxer, decoder, converter and that
// thread's memory as a later one does: a small clip of the clips' kind, whose bytes stay valid
// for the life of the process. Set it before the first player is shown; without one, nothing is
// played through.
void SetWarmUpClip(QByteArray clip);
// The warm-up clip to read, through a descriptor as a showing reads a clip; invalid without one.
FileHandle WarmUpClip();

// For tests: runs on the loading thread before the module is loaded, so a test can hold the
// load back for as long as it needs. Set it before the first StartLoading.
void SetLoadHook(std::function<void()> hook);

} // namespace MediaEngine
