#!/usr/bin/env bash
# A few showings of the soak under valgrind's memcheck: no memory error anywhere, and no definite
# leak but those suppressed inside the libraries Qt loads.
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

build="$root/build/ci"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
set +e
QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --error-exitcode=99 --num-callers=40 --leak-check=full \
    --show-leak-kinds=definite --errors-for-leak-kinds=definite \
    --suppressions="$root/tests/sanitizers/valgrind.supp" --gen-suppressions=all \
    --log-file="$logs/memcheck.log" "$build/bin/sumiro_soak" --showings "$showings" \
    >"$logs/soak.out" 2>&1
rc=$?
set -e
grep -E '^(completions|error boxes)' "$logs/soak.out"
grep -E 'ERROR SUMMARY' "$logs/memcheck.log" | sed "s/^==[0-9]*== //"
if ((rc == 99)); then
    grep -v -E '^==[0-9]+== *$' "$logs/memcheck.log" | sed -n '/^==[0-9]*== Command/,$p' >&2
    exit 1
elif ((rc != 0)); then
    echo "the soak itself failed (exit $rc)" >&2
    cat "$logs/soak.out" >&2
    exit 1
fi
