#!/usr/bin/env bash
# Installs what is missing for building, running and testing Sumiro: the Debian packages in
# deps/debian.txt with apt-get (through sudo when not root), and Node.js's npm when absent.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

missing=()
while read -r pkg; do
    [[ -z $pkg || $pkg == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$pkg")
done <"$root/deps/debian.txt"
# Node.js may come from elsewhere than Debian (its own npm included): only ask for it if absent.
command -v npm >/dev/null || missing+=(nodejs npm)
if ((${#missing[@]})); then
    sudo=()
    ((EUID == 0)) || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi
