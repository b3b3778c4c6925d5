#!/usr/bin/env bash
# Builds Sumiro with warnings as errors (installing what is missing), checks the sources' format,
# runs every test and each benchmark in its quick mode, builds it again with AddressSanitizer and
# UndefinedBehaviorSanitizer (while those tests run) and runs every test there.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" ci
# No tracked file is empty: an empty one is what a merge or a move left behind.
empty=()
while IFS= read -r -d '' file; do
    [[ -f $file && ! -s $file ]] && empty+=("$file")
done < <(git ls-files -z)
if ((${#empty[@]})); then
    printf 'empty tracked files:\n' >&2
    printf '  %s\n' "${empty[@]}" >&2
    exit 1
fi
# The committed format stays: every C++ source as clang-format (with .clang-format) writes it.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
# Tests run side by side, each in a scratch folder of its own, those on an X server taking turns
# (their RESOURCE_LOCK). Most of a test's time is a showing's real time, not the processor's: four
# run per processor, up to eight at a time.
jobs=$((4 * $(nproc)))
((jobs <= 8)) || jobs=8
# The sanitized build compiles meanwhile, from the clips this one encoded, on what the tests leave
# of the processors (niced); a failure or an interrupt stops it, and its log is shown if it fails.
asan_log="$root/build/asan-build.log"
setsid nice -n 10 "$root/scripts/setup.sh" asan >"$asan_log" 2>&1 &
asan_build=$!
trap 'kill -- -"$asan_build" 2>/dev/null || true' EXIT
ctest --preset ci --parallel "$jobs"
# Each benchmark once in its quick mode (one showing, no mpv), those on a screen in an X server
# of their own: one that no longer builds or runs fails here. Their errors are printed, never
# shown in a box; the timeout is for a hang all the same. Their figures are not read, so they run
# while the sanitized build goes on.
for bench in "sumiro_bench inprocess --quick" "sumiro_practice_bench --quick" \
    "sumiro_replay_bench --quick"; do
    read -r -a command <<<"$bench"
    timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
        "$root/build/ci/bin/${command[0]}" "${command[@]:1}"
done
QT_QPA_PLATFORM=offscreen timeout 300 "$root/build/ci/bin/sumiro_soak" --showings 1
SUMIRO_BUILD_DIR=$root/build/ci timeout 300 "$root/bench/sheet/run.sh" --quick
if ! wait "$asan_build"; then
    cat "$asan_log" >&2
    exit 1
fi
trap - EXIT
# The asan presets carry the sanitizer options and tests/sanitizers/lsan.supp. There a test keeps
# a quarter to a half of a processor busy (the sheets' look nearly a whole one) and waits out a
# showing's real time for the rest: two per processor, up to eight, keep the processors busy
# without taking them all, where the checks made against the clock (a hint's run, a replay's
# frames) would wait for them.
asan_jobs=$((2 * $(nproc)))
((asan_jobs <= 8)) || asan_jobs=8
ctest --preset asan --parallel "$asan_jobs"
