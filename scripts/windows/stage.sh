#!/usr/bin/env bash
# Puts the Windows build together as it ships: one folder with every edition's program,
# sumiro-sheet, the engine module, every DLL they import, Qt's plugins and the licences; then its
# zip and the installer, whose shortcuts come from the build's list of editions (editions.tsv,
# copied beside them for the checks). Runs from any folder: Qt finds its plugins beside the
# program.
# Usage: scripts/windows/stage.sh BUILD_DIR TOOLKIT OUT_DIR   (called by build.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1
toolkit=$2
out=$3
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="Sumiro-$version"
stage="$out/stage/$name"
rm -rf "$out/stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licences"

cmake --install "$build" --prefix "$out/stage/install" >/dev/null
cp "$out/stage/install/bin/"*.exe "$out/stage/install/bin/"*.dll "$stage/"
# The window's platform, the sheet tool's (it draws without a display) and the native style.
cp "$toolkit/plugins/platforms/qwindows.dll" "$toolkit/plugins/platforms/qoffscreen.dll" \
    "$stage/platforms/"
cp "$toolkit/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# Qt's Japanese for its dialogs, beside the programs, where they look for it: the build machine's
# Qt is the same version (Debian's qt6-translations-l10n, deps/debian.txt).
cp "$(qtpaths6 --query QT_INSTALL_TRANSLATIONS)/qtbase_ja.qm" "$stage/"

# Every DLL of the toolkit that something here imports, and what those import in turn.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
declare -A have=()
pending=("$stage"/*.exe "$stage"/*.dll "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while ((${#pending[@]})); do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [[ -n ${have[$key]:-} ]] && continue
        have[$key]=1
        found=$(find "$toolkit/bin" -maxdepth 1 -iname "$dll" | head -n1)
        if [[ -n $found && ! -e $stage/$(basename "$found") ]]; then
            cp "$found" "$stage/"
            pending+=("$stage/$(basename "$found")")
        fi
    done < <(imports "$file")
done

# Symbols are for debugging, not for a classroom machine: Debian's MinGW runtime ships with them.
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll

# The licences: ours and KanjiVG's, Qt's and FFmpeg's (with what they bundle), the MinGW runtime's.
cp "$root/LICENSE" "$stage/licences/Sumiro.txt"
cp "$root/package/copyright" "$stage/licences/Sumiro-copyright.txt"
qt_src=$(find "$out/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
ffmpeg_src=$(find "$out/src" -maxdepth 1 -type d -name 'ffmpeg-*' | head -n1)
cp "$qt_src/LICENSES/LGPL-3.0-only.txt" "$stage/licences/Qt-LGPL-3.0.txt"
cp "$qt_src/LICENSES/GPL-3.0-only.txt" "$stage/licences/Qt-GPL-3.0.txt"
cp "$qt_src/debian/copyright" "$stage/licences/Qt-copyright.txt"
cp "$ffmpeg_src/COPYING.LGPLv2.1" "$stage/licences/FFmpeg-LGPL-2.1.txt"
cp "$ffmpeg_src/debian/copyright" "$stage/licences/FFmpeg-copyright.txt"
for package in gcc-mingw-w64-x86-64-posix-runtime mingw-w64-common; do
    cp "/usr/share/doc/$package/copyright" "$stage/licences/MinGW-$package.txt"
done
# Windows's own editors show LF-only text as one line.
for text in "$stage/licences/"*.txt; do
    sed -i 's/\r*$/\r/' "$text"
done

rm -f "$out/$name-windows-x64.zip"
(cd "$out/stage" && zip -qr9 "$out/$name-windows-x64.zip" "$name")
# The editions as the installer's script includes them: its icon is the first one's, each has
# its shortcut and its clip folder.
cp "$build/editions.tsv" "$out/editions.tsv"
nsh="$out/stage/editions.nsh"
{
    first=1
    while IFS=$'\t' read -r _ program id _ _; do
        if ((first)); then
            printf '!define FIRST_PROGRAM "%s"\n!define FIRST_ICON "%s.ico"\n' "$program" "$id"
            first=0
        fi
    done <"$build/editions.tsv"
    printf '!macro EDITION_SHORTCUTS\n'
    while IFS=$'\t' read -r _ program _ _ caption; do
        printf '    SetOutPath "$LOCALAPPDATA\\%s"\n' "$program"
        printf '    CreateShortcut "$SMPROGRAMS\\Sumiro\\%s.lnk" "$INSTDIR\\%s.exe" "--cache-folder"\n' \
            "$caption" "$program"
    done <"$build/editions.tsv"
    printf '!macroend\n!macro EDITION_SHORTCUTS_REMOVED\n'
    while IFS=$'\t' read -r _ _ _ _ caption; do
        printf '    Delete "$SMPROGRAMS\\Sumiro\\%s.lnk"\n' "$caption"
    done <"$build/editions.tsv"
    printf '!macroend\n!macro EDITION_CLIPS_REMOVED\n'
    while IFS=$'\t' read -r _ program _ _ _; do
        printf '    !insertmacro REMOVE_CLIPS "$LOCALAPPDATA\\%s"\n' "$program"
    done <"$build/editions.tsv"
    printf '!macroend\n'
} >"$nsh"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
    -DEDITIONS="$nsh" "$root/package/windows/sumiro.nsi"
ls -l "$out/$name-windows-x64.zip" "$out/$name-setup.exe"
