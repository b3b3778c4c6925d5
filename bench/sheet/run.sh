#!/usr/bin/env bash
# Benchmark of sumiro-sheet (not a test: CI runs it briefly): the CPU of whole runs of the command,
# user and system time together, medians of RUNS runs, and the size of the PDF per page, beside
# the goals; and the peak memory of a long list, one that repeats its kana. Builds the Release
# preset, or uses the build in SUMIRO_BUILD_DIR.
# Usage: bench/sheet/run.sh [RUNS] (or --quick: each figure once, without the long list)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-9}
quick=false
if [[ $runs == --quick ]]; then
    runs=1
    quick=true
fi

if [[ -n ${SUMIRO_BUILD_DIR:-} ]]; then
    build=$(cd "$SUMIRO_BUILD_DIR" && pwd)
else
    "$root/scripts/install-deps.sh"
    (cd "$root" && cmake --preset release >/dev/null)
    build=$root/build/release
fi
# The command alone (with every edition's sheet program, which it depends on): it needs no clips.
cmake --build "$build" --target sumiro-sheet
sheet=$build/bin/sumiro-sheet
command -v pdfinfo >/dev/null || { echo "run.sh: pdfinfo is missing (poppler-utils)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "run.sh: /usr/bin/time is missing (Debian's time)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The median of the CPU seconds of runs of the command.
cpu_median() {
    local TIMEFORMAT='%U %S' t
    for _ in $(seq "$runs"); do
        t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
        awk '{ printf "%.3f\n", $1 + $2 }' <<<"$t"
    done | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

figure() { # name, goal in CPU seconds, goal in KB per page, arguments
    local name=$1 cpu_goal=$2 page_goal=$3
    shift 3
    local cpu pages bytes
    cpu=$(cpu_median "$sheet" "$@" --output out.pdf)
    pages=$(pdfinfo out.pdf | awk '/^Pages:/ { print $2 }')
    bytes=$(stat -c %s out.pdf)
    printf '%s: %s s of CPU (goal <= %s s); %d pages, %d KB, %.1f KB a page (goal %s)\n' \
        "$name" "$cpu" "$cpu_goal" "$pages" $((bytes / 1024)) \
        "$(awk -v b="$bytes" -v p="$pages" 'BEGIN { print b / 1024 / p }')" "$page_goal"
}

# The edition's 71 katakana, from its table, TIMES times over.
repeated_kana() {
    local list
    list=$(grep -v '^#' "$root/kana/katakana.tsv" | cut -f2 | tr -d '\n')
    for _ in $(seq "$1"); do printf '%s' "$list"; done
}

peak() { # name, arguments: the peak resident memory of one run, in MB
    local name=$1
    shift
    /usr/bin/time -f %M -o peak.txt "$sheet" "$@" --output out.pdf >/dev/null 2>&1
    printf '%s: %d pages, peak memory %d MB\n' "$name" \
        "$(pdfinfo out.pdf | awk '/^Pages:/ { print $2 }')" $(($(tail -1 peak.txt) / 1024))
}

echo "sumiro-sheet, medians of $runs runs"
figure "a one-page sheet of five kana" 0.5 "none" アイウエオ
figure "the whole list of 71 katakana" 2 "<= 60 KB a page" --all
figure "the whole list of 71 hiragana" 2 "<= 60 KB a page" --hiragana --all
figure "the whole list of 71, vertical, 26 mm" 2 "<= 60 KB a page" --vertical --size 26 --all
figure "a page of one kana, B5" 0.5 "none" --paper B5 ネ
# The pages are written as they are done: the figure stays flat in the page count (goal <= 64 MB).
peak "the 71 katakana once" "$(repeated_kana 1)"
$quick || peak "7,100 kana, the 71 katakana 100 times" "$(repeated_kana 100)"
