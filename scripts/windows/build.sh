#!/usr/bin/env bash
# Builds Sumiro for 64-bit Windows on Debian 12 and proves it under Wine:
#   build/windows/Sumiro-<version>-windows-x64.zip   each edition's program (the editions the build
#                                                    configures) and sumiro-sheet, ready to run
#   build/windows/Sumiro-<version>-setup.exe         the per-user installer (/S installs silently)
# The first run builds Qt's qtbase and FFmpeg from Debian's source packages (about an hour on two
# cores) and keeps them as build/windows/toolkit-*.tar.gz; later runs take minutes.
# Usage: scripts/windows/build.sh [--no-wine]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="$root/build/windows"
run_wine=1
[[ ${1:-} == --no-wine ]] && run_wine=0
started=$(date +%s)
step() { printf '== %s (%d s)\n' "$*" $(($(date +%s) - started)); }

sudo=()
((EUID == 0)) || sudo=(sudo)
step "Debian packages"
"$root/scripts/install-deps.sh"
missing=()
while read -r pkg; do
    [[ -z $pkg || $pkg == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$pkg")
done <"$root/deps/windows.txt"
if ((${#missing[@]})); then
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

step "Qt and FFmpeg for Windows"
"$root/scripts/windows/toolkit.sh"
toolkit="$out/toolkit"

# The clips are the native build's: the very bytes the Debian package embeds.
step "the clips (native build)"
(cd "$root" && cmake --preset ci >/dev/null &&
    cmake --build --preset ci --target clip_data >/dev/null)

step "the programs for Windows"
export PKG_CONFIG_LIBDIR="$toolkit/lib/pkgconfig"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -G Ninja -S "$root" -B "$out/build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DSUMIRO_WINDOWS_PREFIX="$toolkit" -DCMAKE_PREFIX_PATH="$toolkit" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DSUMIRO_WERROR=ON -DSUMIRO_PREBUILT_CLIPS="$root/build/ci/clips" \
    -DPKG_CONFIG_ARGN=--define-prefix "${launcher[@]}" >"$out/configure.log"
cmake --build "$out/build"

step "the zip and the installer"
"$root/scripts/windows/stage.sh" "$out/build" "$toolkit" "$out"

if ((run_wine)); then
    step "under Wine"
    "$root/scripts/windows/wine-check.sh" "$out"
fi
step "done"
