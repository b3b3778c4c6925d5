#!/usr/bin/env bash
# Proves the Windows build under Wine on a virtual X server: the installer's silent install into
# a fresh Wine prefix; the first edition's installed program started as its Start-menu shortcut
# starts it, a click on 筆順を見る writing temp2.wmv into its working folder and the clip playing
# in the panel, Alt+C ending it with status 0; every other edition's window; sumiro-sheet for
# every edition; the test programs built for Windows. The editions are the build's list,
# editions.tsv beside the setup. Screenshots of the windows go to docs/.
# Usage: scripts/windows/wine-check.sh OUT_DIR   (called by build.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(cd "$1" && pwd)
setup=$(find "$out" -maxdepth 1 -name 'Sumiro-*-setup.exe' | head -n1)
editions="$out/editions.tsv"
run="$out/wine"
rm -rf "$run"
mkdir -p "$run"
export WINEPREFIX="$run/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
check() { # what command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local limit=$1
    shift
    for ((i = 0; i < limit * 10; ++i)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A display of our own.
exec 3>"$run/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$run/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
wait_for 20 test -s "$run/display"
display=$(cat "$run/display")
export DISPLAY=":$display"

wineboot -i >"$run/wineboot.log" 2>&1
wineserver -w
# Wine draws the windows' frames itself, as Windows does, rather than leave them to a window
# manager (there is none here). Its caption font is Tahoma, which Windows links to its Japanese
# fonts; here the Japanese font is Debian's Noto CJK. Its caption buttons want Wine's Marlett.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v Tahoma \
    /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK JP' /f >/dev/null
marlett=$(find /usr/share/wine/fonts -name marlett.ttf | head -n1)
[[ -n $marlett ]] && cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"

if [[ -x $root/package/windows/check-installer.sh ]]; then
    check "the installer's own check" "$root/package/windows/check-installer.sh" "$setup" "$editions"
fi

wine "$setup" /S
wineserver -w
local_app_data=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
installed="$local_app_data/Programs/Sumiro"
while IFS=$'\t' read -r _ program _; do
    check "installed $program silently" test -f "$installed/$program.exe"
done <"$editions"

window_of() { xdotool search --name "$1" 2>/dev/null | head -n1; }
window_shown() { [[ -n $(window_of "$1") ]]; }
shot() { # window file
    import -window "$1" "$2"
    echo "screenshot: $2"
}

# Starts an installed program as its Start-menu shortcut does: with --cache-folder, in its own
# folder of the local application data. Sets work, pid and window.
start_program() { # program caption
    work="$local_app_data/$1"
    mkdir -p "$work"
    (cd "$work" && exec wine "$installed/$1.exe" --cache-folder) >"$run/$1.log" 2>&1 &
    pid=$!
    check "the $1 window opens" wait_for 60 window_shown "$2"
    window=$(window_of "$2")
}
# Ends it with Alt+C and checks its exit status.
end_program() { # program
    local status=0
    [[ -n $window ]] && xdotool key --window "$window" alt+c
    wait_for 30 bash -c "! kill -0 $pid 2>/dev/null" || kill "$pid"
    wait "$pid" || status=$?
    check "Alt+C ends $1 with status 0 (was $status)" test "$status" -eq 0
}

{
    IFS=$'\t' read -r first_edition first_program _ _ first_caption
    mapfile -t others
} <"$editions"
start_program "$first_program" "$first_caption"
if [[ -n $window ]]; then
    sleep 2
    shot "$window" "$root/docs/windows-$first_edition.png"
    # The button's middle, in the window's client area below Wine's frame.
    read -r frame_x frame_y <<<"${SUMIRO_WINE_FRAME:-3 22}"
    xdotool mousemove --window "$window" $((frame_x + 50)) $((frame_y + 74)) click 1
    check "a click writes temp2.wmv in the working folder" wait_for 15 test -s "$work/temp2.wmv"
    sleep 2.5
    shot "$window" "$root/docs/windows-playing.png"
    sleep 3
fi
end_program "$first_program"

for line in "${others[@]}"; do
    IFS=$'\t' read -r edition program _ _ caption <<<"$line"
    start_program "$program" "$caption"
    if [[ -n $window ]]; then
        sleep 2
        shot "$window" "$root/docs/windows-$edition.png"
    fi
    end_program "$program"
done

# The installed sheet tool, every edition: a one-page PDF each of its first kana, with its
# credit line.
sheets="$run/sheets"
mkdir -p "$sheets"
for line in "$first_edition" "${others[@]}"; do
    name=${line%%$'\t'*}
    option=()
    [[ $name == "$first_edition" ]] || option=("--$name")
    pdf="$sheets/$name.pdf"
    (cd "$sheets" && wine "$installed/sumiro-sheet.exe" "${option[@]}" --all \
        -o "$(winepath -w "$pdf")") >"$run/sheet-$name.log" 2>&1 || true
    check "sumiro-sheet ${option[*]} --all writes the sheets" \
        bash -c "pdfinfo '$pdf' | grep -qx 'Pages: *9' && pdftotext '$pdf' - | grep -q KanjiVG"
done

# The test programs built for Windows, beside the toolkit's DLLs and plugins.
tests="$out/build/bin"
WINEPATH="$(winepath -w "$out/toolkit/bin");$(winepath -w "$out/build/bin")"
QT_PLUGIN_PATH=$(winepath -w "$out/toolkit/plugins")
export WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM=offscreen
for test in "$tests"/tst_*.exe; do
    name=$(basename "$test" .exe)
    scratch=$(mktemp -d "$run/$name.XXXX")
    # Wine loses a console program's output to a file; QtTest writes its log itself.
    if (cd "$scratch" && wine "$test" -o "$(winepath -w "$run/$name.log"),txt" >/dev/null 2>&1); then
        echo "ok: $name ($(grep -E '^Totals:' "$run/$name.log" | tail -n1))"
        # How long each call of the GUI thread's took while a read stalled.
        grep -h 'during the stalled read' "$run/$name.log" | sed 's/^/    /' || true
    else
        echo "FAILED: $name (see $run/$name.log)"
        tail -n 20 "$run/$name.log"
        failures=$((failures + 1))
    fi
done

((failures == 0)) || { echo "$failures failed"; exit 1; }
echo "all passed"
