#!/usr/bin/env bash
# Performance benchmark of Sumiro (not a test: CI runs it briefly). Installs what is missing, builds
# the Release preset (or uses the build in SUMIRO_BUILD_DIR), starts its own Xvfb and prints one
# line per figure, medians of RUNS runs, Sumiro and mpv measured side by side.
# Usage: bench/perf/run.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-5}

sudo=()
((EUID == 0)) || sudo=(sudo)
if [[ -n ${SUMIRO_BUILD_DIR:-} ]]; then
    build=$(cd "$SUMIRO_BUILD_DIR" && pwd)
    cmake --build "$build" -j2
else
    "$root/scripts/setup.sh" release
    build=$root/build/release
fi

# What only the benchmark needs; libxcb's headers come with Qt's, but may be missing elsewhere.
missing=()
command -v mpv >/dev/null || missing+=(mpv)
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v xdotool >/dev/null || missing+=(xdotool)
pkg-config --exists xcb || missing+=(libxcb1-dev)
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
    cmake "$build" >/dev/null # finds libxcb now
    cmake --build "$build" -j2
fi
bench=$build/bin/sumiro_bench
[[ -x $bench ]] || { echo "run.sh: $bench was not built" >&2; exit 1; }

scratch=$(mktemp -d)
xvfb=
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# A black root (-br), so nothing on the screen looks like the window before it is painted.
Xvfb -displayfd 3 -screen 0 1024x768x24 -br -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    [[ -s $scratch/display ]] && break
    sleep 0.1
done
[[ -s $scratch/display ]] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$scratch/display")
export DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Where the build put the stroke data (cmake/KanjiVG.cmake), for timing the 71 clip encodings.
svg_dir=$build/stroke-data/node_modules/@madcat/kanjivg/dist/main
clip_args=()
[[ -d $svg_dir ]] && clip_args=(--clipgen "$build/bin/clipgen" --svg-dir "$svg_dir")

cd "$scratch"
"$bench" all --program "$build/bin/sumiro" --floor "$build/bin/sumiro_floor" --runs "$runs" \
    "${clip_args[@]}"
