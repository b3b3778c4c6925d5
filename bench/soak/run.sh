#!/usr/bin/env bash
# Long use of Sumiro (not a test: CI runs it briefly): builds the Release preset and runs the soak,
# SHOWINGS showings in one process, offscreen; about five seconds a showing.
# Usage: bench/soak/run.sh [SHOWINGS]   (300 by default)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
showings=${1:-300}

"$root/scripts/setup.sh" release >/dev/null
QT_QPA_PLATFORM=offscreen exec "$root/build/release/bin/sumiro_soak" --showings "$showings"
