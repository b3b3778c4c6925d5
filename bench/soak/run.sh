#!/usr/bin/env bash
# Long use of Sumiro (not a test: CI never runs it): builds the Release preset and runs the soak,
# SHOWINGS showings in one process on each media backend, offscreen; about five seconds a showing.
# Usage: bench/soak/run.sh [SHOWINGS]   (300 by default; SOAK_BACKENDS="ffmpeg" runs only one)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
showings=${1:-300}

"$root/scripts/setup.sh" release >/dev/null
soak=$root/build/release/bench/soak/sumiro_soak
status=0
for backend in ${SOAK_BACKENDS:-ffmpeg gstreamer}; do
    echo "== $backend"
    QT_QPA_PLATFORM=offscreen QT_MEDIA_BACKEND=$backend "$soak" --showings "$showings" || status=1
done
exit $status
