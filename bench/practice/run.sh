#!/usr/bin/env bash
# The practice's speed. Builds the Release preset (or uses the build in SUMIRO_BUILD_DIR) and runs
# sumiro_practice_bench RUNS times in an Xvfb of its own, printing each run's medians and worst
# cases. With SUMIRO_BEFORE_BENCH, the same benchmark built from an earlier tree (kept in a build's
# bin/, where it finds the playback engine), each run first runs that one in the same X server
# and prints the two side by side with their ratios: the machine's noise moves both alike. Further arguments go to the benchmark (--quick, --drag S).
# Usage: bench/practice/run.sh [RUNS] [ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-3}
shift || true

if [[ -n ${SUMIRO_BUILD_DIR:-} ]]; then
    build=$(cd "$SUMIRO_BUILD_DIR" && pwd)
    cmake --build "$build" --target sumiro_practice_bench -j2
else
    "$root/scripts/setup.sh" release
    build=$root/build/release
fi
bench=$build/bin/sumiro_practice_bench
[[ -x $bench ]] || { echo "run.sh: $bench was not built" >&2; exit 1; }
before=${SUMIRO_BEFORE_BENCH:-}
[[ -z $before || -x $before ]] || { echo "run.sh: $before is no program" >&2; exit 1; }

# Both outputs' figures, one line each: the name, then before's and after's median and worst, and
# after's share of before's.
side_by_side() {
    awk '
        FNR == 1 { file++ }
        / median / {
            name = substr($0, 1, index($0, " median ") - 1); sub(/ +$/, "", name)
            m = p = w = ""
            for (i = 1; i <= NF; i++) {
                if ($i == "median" && m == "") m = $(i + 1)
                if ($i == "p99" && p == "") p = $(i + 1)
                if ($i == "worst" && w == "") w = $(i + 1)
            }
            if (!(name in seen)) { seen[name] = 1; order[++n] = name }
            med[file, name] = m; p99[file, name] = p; worst[file, name] = w
        }
        / start .* end / {
            name = substr($0, 1, index($0, " start ") - 1); sub(/ +$/, "", name)
            for (i = 1; i <= NF; i++) { if ($i == "start") s = $(i + 1); if ($i == "end") e = $(i + 1) }
            if (!(name in seen)) { seen[name] = 1; order[++n] = name }
            mem[file, name] = 1; med[file, name] = s; p99[file, name] = "-"; worst[file, name] = e
        }
        function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
        END {
            printf "%-40s %29s %29s %20s\n", "", "before", "after", "after/before"
            for (k = 1; k <= n; k++) {
                name = order[k]
                label = mem[2, name] ? "start, end kB" : "median, p99, worst ms"
                printf "%-40s %9s %9s %9s %9s %9s %9s %6s %6s %6s  (%s)\n", name,
                       med[1, name], p99[1, name], worst[1, name], med[2, name], p99[2, name],
                       worst[2, name], ratio(med[2, name], med[1, name]),
                       ratio(p99[2, name], p99[1, name]), ratio(worst[2, name], worst[1, name]), label
            }
        }' "$1" "$2"
}

export QT_QPA_PLATFORM=xcb
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for run in $(seq "$runs"); do
    echo "run $run of $runs"
    if [[ -n $before ]]; then
        xvfb-run -a -s "-screen 0 1024x768x24" bash -c \
            '"$1" "${@:4}" >"$2" && "$0" "${@:4}" >"$3"' \
            "$bench" "$before" "$out/before" "$out/after" "$@"
        side_by_side "$out/before" "$out/after"
    else
        xvfb-run -a -s "-screen 0 1024x768x24" "$bench" "$@"
    fi
done
