#!/usr/bin/env bash
# The replay's speed (not a test: CI runs it briefly). Builds the Release preset (or uses the
# build in SUMIRO_BUILD_DIR) and runs sumiro_replay_bench RUNS times in an Xvfb of its own,
# printing each run's medians and worst cases.
# Usage: bench/replay/run.sh [RUNS] (or --quick: one short run)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-3}
quick=()
if [[ $runs == --quick ]]; then
    runs=1
    quick=(--quick)
fi

if [[ -n ${SUMIRO_BUILD_DIR:-} ]]; then
    build=$(cd "$SUMIRO_BUILD_DIR" && pwd)
    cmake --build "$build" --target sumiro_replay_bench -j2
else
    "$root/scripts/setup.sh" release
    build=$root/build/release
fi
bench=$build/bin/sumiro_replay_bench
[[ -x $bench ]] || { echo "run.sh: $bench was not built" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
for run in $(seq "$runs"); do
    echo "run $run of $runs"
    xvfb-run -a -s "-screen 0 1024x768x24" "$bench" "${quick[@]}"
done
