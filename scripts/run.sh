#!/usr/bin/env bash
# Builds Sumiro (installing what is missing) and starts it in the current directory.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" release
exec "$root/build/release/bin/sumiro" "$@"
