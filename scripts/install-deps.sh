#!/usr/bin/env bash
# Installs what is missing for building, running and testing Sumiro: the Debian packages in
# deps/debian.txt with apt-get (through sudo when not root), and Node.js's npm when absent; and the
# archive's source entries, for apt-get source.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

missing=()
while read -r pkg; do
    [[ -z $pkg || $pkg == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$pkg")
done <"$root/deps/debian.txt"
# apt-get source needs the archive's source entries beside its binary ones: the playback engine
# is built on FFmpeg's source package.
sudo=()
((EUID == 0)) || sudo=(sudo)
sources_added=0
if ! apt-get indextargets --format "\$(CREATED_BY)" 2>/dev/null | grep -qx Sources; then
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            "${sudo[@]}" tee /etc/apt/sources.list.d/sumiro-deb-src.sources >/dev/null
    else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
            "${sudo[@]}" tee /etc/apt/sources.list.d/sumiro-deb-src.list >/dev/null
    fi
    sources_added=1
fi
# Node.js may come from elsewhere than Debian (its own npm included): only ask for it if absent.
command -v npm >/dev/null || missing+=(nodejs npm)
if ((${#missing[@]} || sources_added)); then
    "${sudo[@]}" apt-get update -qq
fi
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi
