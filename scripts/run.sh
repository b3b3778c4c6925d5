#!/usr/bin/env bash
# Builds every edition of Sumiro (installing what is missing) and starts one in the current
# directory: the first edition (katakana), or with --<edition> first (--hiragana) that one, as the
# build's list of editions names them. Other arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" release
editions="$root/build/release/editions.tsv"
program=$(head -n1 "$editions" | cut -f2)
if [[ "${1:-}" == --* ]]; then
    chosen=$(awk -F '\t' -v option="$1" 'option == "--" $1 { print $2 }' "$editions")
    if [[ -n $chosen ]]; then
        program=$chosen
        shift
    fi
fi
exec "$root/build/release/bin/$program" "$@"
