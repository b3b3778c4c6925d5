#!/usr/bin/env bash
# Builds Sumiro with warnings as errors (installing what is missing) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" ci
cd "$root"
ctest --preset ci
