#!/usr/bin/env bash
# Unpacks a Debian source package of the given version into DIR, once, and prints its folder.
# Usage: scripts/debian-source.sh PACKAGE VERSION DIR
set -euo pipefail
package=$1 version=$2 dir=$3
unpacked() { find "$dir" -mindepth 2 -maxdepth 2 -type d -path "$dir/$package-*/debian" | head -n1; }
mkdir -p "$dir"
if [[ -z $(unpacked) ]]; then
    # An empty folder of that name (a build system's, made ahead) would stop the unpacking.
    find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*" -empty -delete
    (cd "$dir" && apt-get source -qq "$package=$version" >/dev/null)
fi
found=$(unpacked)
[[ -n $found ]] || { echo "debian-source.sh: no $package $version in $dir" >&2; exit 1; }
dirname "$found"
