#pragma once

#include <memory>

class VideoDecoder;

// The decoding engine, a module of our own that brings FFmpeg's libraries with it (over a hundred
// shared libraries with their dependencies). It is loaded once per process, on a thread of its
// own, so neither the window's first paint nor the GUI thread waits for the dynamic linker.
namespace MediaEngine {

// Starts loading the engine, once; returns at once.
void StartLoading();

// A new decoder; waits for the load when it is still going on. Null when the engine cannot be
// loaded (its module or FFmpeg's libraries missing or broken): then the machine has no media
// device for the clips.
std::unique_ptr<VideoDecoder> CreateDecoder();

} // namespace MediaEngine
