#pragma once

// The modes that run the real main window or catalogue in this process.
namespace Perf {

constexpr int kClipKa = 6;     // カ, list position 5
constexpr int kIdleMs = 10000; // quiet time after a showing, for the idle CPU
constexpr int kQuickIdleMs = 1000;
// From the window's first paint to the first click: a learner picks a kana first, and the engine
// loads meanwhile (0.1 to 0.4 s on a loaded machine), which a click at 0.4 s timed in some runs.
constexpr int kFirstClickAfterMs = 1000;

// The inprocess mode: catalogue, click to frame, frames painted and how late, time on screen,
// peak RSS, idle CPU over idleMs, as "name: value" lines on stdout. An error box fails the run
// with its text on stderr, rather than wait for a click.
int inProcess(int argc, char *argv[], int showings, int idleMs);

// Writes clip through the catalogue (what mpv is given).
int writeClip(int clip, const char *file);

} // namespace Perf
