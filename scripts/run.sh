#!/usr/bin/env bash
# Builds both editions of Sumiro (installing what is missing) and starts one in the current
# directory: the katakana edition, or with --hiragana first the hiragana one. Other arguments go
# to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=sumiro
if [[ "${1:-}" == --hiragana ]]; then
    program=sumiro-hiragana
    shift
fi
"$root/scripts/setup.sh" release
exec "$root/build/release/bin/$program" "$@"
