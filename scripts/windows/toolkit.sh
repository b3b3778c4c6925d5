#!/usr/bin/env bash
# Builds the Windows toolkit: Qt's qtbase and FFmpeg from Debian's own source packages,
# cross-compiled for x86_64-w64-mingw32 into build/windows/toolkit, and keeps that prefix as a
# tarball named by what built it, so the next run unpacks it in seconds instead of building it.
# Usage: scripts/windows/toolkit.sh   (called by build.sh; needs its packages installed)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out="$root/build/windows"
prefix="$out/toolkit"
jobs=$(nproc)
mkdir -p "$out"
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The recipe's own hash names the tarball: a change to this script or the toolchain rebuilds.
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
ffmpeg_list="$root/media/ffmpeg-options.txt"
recipe=$(cat "${BASH_SOURCE[0]}" "$root/cmake/mingw-w64-x86_64.cmake" "$ffmpeg_list" |
    sha256sum | cut -c1-12)
tarball="$out/toolkit-$recipe.tar.gz"
if [[ -f $prefix/.recipe && $(cat "$prefix/.recipe") == "$recipe" ]]; then
    exit 0
fi
if [[ -f $tarball ]]; then
    rm -rf "$prefix"
    tar -C "$out" -xzf "$tarball"
    exit 0
fi

src="$out/src"
# The same versions as the host's packages (the host's moc, rcc and uic must match the Qt built).
qt_src=$("$root/scripts/debian-source.sh" qt6-base "$qt_version" "$src")
ffmpeg_src=$("$root/scripts/debian-source.sh" ffmpeg \
    "$(dpkg-query -W -f='${Version}' libavcodec-dev)" "$src")
# Qt 6.4 builds its DirectWrite font engine and font database only along with Direct2D, which we
# leave out, yet Print Support and the windows plugin use them whenever DirectWrite is on: they
# get the same condition as the code they call.
sed -i 's/^#if QT_CONFIG(directwrite)$/#if QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/' \
    "$qt_src/src/printsupport/platform/windows/qprintengine_win.cpp"
sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$qt_src/src/plugins/platforms/windows/qwindowsintegration.cpp"

rm -rf "$prefix"
mkdir -p "$prefix"

# FFmpeg: the engine's options, as DLLs. Configured again only when its options change.
ffbuild="$out/ffmpeg-build"
mapfile -t ffmpeg_options < <(grep '^--' "$ffmpeg_list")
ffmpeg_options=(--prefix="$prefix" --target-os=mingw32 --arch=x86_64
    --cross-prefix=x86_64-w64-mingw32- --cc=x86_64-w64-mingw32-gcc-posix
    --enable-cross-compile --enable-shared --disable-static --disable-x86asm "${ffmpeg_options[@]}")
mkdir -p "$ffbuild"
(
    cd "$ffbuild"
    if [[ ! -f options || $(cat options) != "${ffmpeg_options[*]}" ]]; then
        "$ffmpeg_src/configure" "${ffmpeg_options[@]}" >configure.log 2>&1
        echo "${ffmpeg_options[*]}" >options
    fi
    make -j"$jobs" >make.log 2>&1
    make install >install.log 2>&1
)

# qtbase: Core, Gui, Widgets, Print Support, Test and the windows platform plugin; moc, rcc and
# uic are the host's. Debian's +dfsg source has no wintab, so no tablet events (a pen comes as
# the mouse, which is all the programs read).
qtbuild="$out/qtbase-build"
mkdir -p "$qtbuild"
cmake -G Ninja -S "$qt_src" -B "$qtbuild" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DBUILD_WITH_PCH=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_xml=OFF -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_printsupport=ON \
    -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_icu=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_gif=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
    -DINPUT_opengl=dynamic "${launcher[@]}" >"$qtbuild/configure.log"
cmake --build "$qtbuild" --parallel "$jobs" >"$qtbuild/build.log" 2>&1
cmake --install "$qtbuild" >"$qtbuild/install.log"

# The MinGW runtime the programs need beside them.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")" "$prefix/bin/"
done
echo "$recipe" >"$prefix/.recipe"
rm -f "$out"/toolkit-*.tar.gz
tar -C "$out" -czf "$tarball" toolkit
