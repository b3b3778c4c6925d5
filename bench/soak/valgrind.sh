#!/usr/bin/env bash
# A few showings of the soak under valgrind's memcheck on each media backend: no memory error
# anywhere, and no definite leak but those suppressed inside GStreamer and Qt's media plugins.
# Usage: bench/soak/valgrind.sh [SHOWINGS]   (3 by default; builds the ci preset first)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
showings=${1:-3}

if ! command -v valgrind >/dev/null; then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        valgrind
fi
"$root/scripts/setup.sh" ci >/dev/null

build="$root/build/ci/bench/soak"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0
for backend in gstreamer ffmpeg; do
    log="$logs/$backend.log"
    set +e
    QT_QPA_PLATFORM=offscreen QT_MEDIA_BACKEND=$backend LD_PRELOAD="$build/libhwy_timer_shim.so" \
        valgrind --tool=memcheck --error-exitcode=99 --num-callers=40 --leak-check=full \
        --show-leak-kinds=definite --errors-for-leak-kinds=definite \
        --suppressions="$root/tests/sanitizers/valgrind.supp" --gen-suppressions=all \
        --log-file="$log" "$build/sumiro_soak" --showings "$showings" >"$logs/$backend.out" 2>&1
    rc=$?
    set -e
    grep -E '^(completions|error boxes)' "$logs/$backend.out" | sed "s/^/$backend: /"
    grep -E 'ERROR SUMMARY' "$log" | sed "s/^==[0-9]*== /$backend: /"
    if ((rc == 99)); then
        status=1
        grep -v -E '^==[0-9]+== *$' "$log" | sed -n '/^==[0-9]*== Command/,$p' >&2
    elif ((rc != 0)); then
        status=1
        echo "$backend: the soak itself failed (exit $rc)" >&2
        cat "$logs/$backend.out" >&2
    fi
done
exit $status
