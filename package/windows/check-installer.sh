#!/bin/sh
# Checks a setup program made from sumiro.nsi under Wine, in a fresh prefix of its own: a silent
# install puts the files, the Start-menu shortcuts, the clip folders and the uninstall entry where
# they belong, and a silent uninstall takes them all away again. Prints each check; exits non-zero
# when any fails.
# Usage: package/windows/check-installer.sh <setup.exe> <editions.tsv> [<stage folder>]
# The editions are the build's list (stage.sh copies it beside the setup): each edition's program,
# shortcut and clip folder is checked. Given the folder the setup was made from, every file in it
# must be installed unchanged.
# Needs wine, wine64 and binutils-mingw-w64-x86-64 (windres reads the setup's version).
set -eu

if [ $# -lt 2 ] || [ $# -gt 3 ] || [ ! -f "$1" ] || [ ! -s "$2" ]; then
    echo "usage: $0 <setup.exe> <editions.tsv> [<stage folder>]" >&2
    exit 2
fi
setup=$(readlink -f "$1")
editions=$(readlink -f "$2")
stage=${3:+$(readlink -f "$3")}
tab=$(printf '\t')
# The editions' programs, the first one's first; the shortcut of each is named by its caption.
programs=$(cut -f2 "$editions")
first_program=$(echo "$programs" | head -n1)
caption_of() { awk -F "$tab" -v p="$1" '$2 == p { print $5 }' "$editions"; }

WINEPREFIX=$(mktemp -d)
export WINEPREFIX
# No output from Wine's internals; no offer to install Mono or Gecko, which would wait for a click.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scratch=$(mktemp -d)
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" "$scratch"
}
trap cleanup EXIT

failures=0
pass() { printf 'ok: %s\n' "$*"; }
fail() {
    printf 'FAILED: %s\n' "$*"
    failures=$((failures + 1))
}
# expect <what> <actual> <expected>
expect() {
    if [ "$2" = "$3" ]; then
        pass "$1: $2"
    else
        fail "$1: \"$2\", expected \"$3\""
    fi
}

# A Windows path as the prefix sees it, from a variable of its environment.
windows_variable() { wine cmd /c echo "%$1%" | tr -d '\r'; }
unix_path() { winepath -u "$1" | tr -d '\r' | sed 's:/$::'; }

# Prints the target, working folder and arguments of a shell link (.lnk) as name=value lines.
# Strings outside ASCII come out as '?'; a string ends at its count or at a NUL, which Wine counts.
link_fields() {
    od -An -v -tu1 "$1" | awk '
        { for (i = 1; i <= NF; i++) b[n++] = $i }
        function u16(at) { return b[at] + 256 * b[at + 1] }
        function u32(at) { return u16(at) + 65536 * u16(at + 2) }
        function text(at, count, wide,    s, i, c) {
            s = ""
            for (i = 0; i < count; i++) {
                c = wide ? u16(at + 2 * i) : b[at + i]
                if (c == 0) break
                s = s (c >= 32 && c < 127 ? sprintf("%c", c) : "?")
            }
            return s
        }
        END {
            if (u32(0) != 76) { print "error=not a shell link"; exit }
            flags = u32(20); at = 76; wide = int(flags / 128) % 2
            if (flags % 2) at += 2 + u16(at)
            if (int(flags / 2) % 2) {
                if (u32(at + 8) % 2) print "target=" text(at + u32(at + 16), 32768, 0)
                at += u32(at)
            }
            # The strings that follow, in this order, each there when its flag is set.
            split("name relative_path working_folder arguments icon", names, " ")
            for (k = 1; k <= 5; k++) {
                if (int(flags / 2 ^ (k + 1)) % 2) {
                    count = u16(at)
                    print names[k] "=" text(at + 2, count, wide)
                    at += 2 + count * (wide ? 2 : 1)
                }
            }
        }'
}
link_field() { link_fields "$1" | sed -n "s/^$2=//p"; }

# A value of the uninstall key, as "TYPE value", or nothing when the key or the value is missing.
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sumiro'
registry_value() {
    wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
        sed -n "s/^    $1    \(REG_[A-Z_]*\)    /\1 /p"
}

printf 'Checking %s in the Wine prefix %s\n' "$setup" "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w

# The version the setup program says it installs, from its own version resource.
version=$(x86_64-w64-mingw32-windres -i "$setup" -O rc 2>/dev/null |
          sed -n 's/^ *VALUE "ProductVersion", "\(.*\)"$/\1/p')
if [ -z "$version" ]; then
    fail "no ProductVersion in the setup program's version resource"
fi

app_data_windows=$(windows_variable LOCALAPPDATA)
app_data=$(unix_path "$app_data_windows")
install_windows="$app_data_windows\\Programs\\Sumiro"
install="$app_data/Programs/Sumiro"
menu="$(unix_path "$(windows_variable APPDATA)")/Microsoft/Windows/Start Menu/Programs/Sumiro"

status=0
wine "$setup" /S || status=$?
wineserver -w
expect "silent install's exit status" "$status" 0

for file in $(echo "$programs" | sed 's/$/.exe/') sumiro-ffmpeg.dll sumiro-print.dll \
    platforms/qwindows.dll qtbase_ja.qm uninstall.exe; do
    if [ -f "$install/$file" ]; then
        pass "installed $file"
    else
        fail "$install/$file is missing"
    fi
done
if [ -n "$stage" ]; then
    count=0
    differ=0
    list="$scratch/stage-files"
    (cd "$stage" && find . -type f) >"$list"
    while IFS= read -r file; do
        count=$((count + 1))
        if ! cmp -s "$stage/$file" "$install/$file"; then
            fail "$file is not installed as it is in the stage folder"
            differ=$((differ + 1))
        fi
    done <"$list"
    if [ "$differ" -eq 0 ]; then pass "all $count files of $stage installed unchanged"; fi
fi

for program in $programs; do
    link="$menu/$(caption_of "$program").lnk"
    if [ ! -f "$link" ]; then
        fail "no shortcut $link"
        continue
    fi
    pass "shortcut $(basename "$link")"
    expect "its target" "$(link_field "$link" target)" "$install_windows\\$program.exe"
    expect "its arguments" "$(link_field "$link" arguments)" "--cache-folder"
    expect "its working folder" "$(link_field "$link" working_folder)" "$app_data_windows\\$program"
    if [ -d "$app_data/$program" ]; then
        pass "working folder $app_data/$program made"
    else
        fail "no working folder $app_data/$program"
    fi
done

expect "DisplayName" "$(registry_value DisplayName)" "REG_SZ Sumiro"
expect "DisplayVersion" "$(registry_value DisplayVersion)" "REG_SZ $version"
expect "Publisher" "$(registry_value Publisher)" "REG_SZ The Sumiro authors"
expect "UninstallString" "$(registry_value UninstallString)" \
    "REG_SZ \"$install_windows\\uninstall.exe\""
expect "QuietUninstallString" "$(registry_value QuietUninstallString)" \
    "REG_SZ \"$install_windows\\uninstall.exe\" /S"
expect "InstallLocation" "$(registry_value InstallLocation)" "REG_SZ $install_windows"
expect "DisplayIcon" "$(registry_value DisplayIcon)" "REG_SZ \"$install_windows\\$first_program.exe\",0"
expect "NoModify" "$(registry_value NoModify)" "REG_DWORD 0x1"
expect "NoRepair" "$(registry_value NoRepair)" "REG_DWORD 0x1"
# EstimatedSize is in KiB: the files' sizes, give or take the rounding of each.
size=$(registry_value EstimatedSize | sed -n 's/^REG_DWORD //p')
files_kib=$(find "$install" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
file_count=$(find "$install" -type f | wc -l)
if [ -n "$size" ] && [ $((size)) -ge $((files_kib - file_count)) ] &&
    [ $((size)) -le $((files_kib + file_count)) ]; then
    pass "EstimatedSize: $((size)) KiB for $files_kib KiB of files"
else
    fail "EstimatedSize: \"$size\", expected about $files_kib KiB"
fi

# The programs' temporary clips, as they leave them in their working folders (the folders
# --cache-folder names). The uninstaller removes those, and a clip folder only when nothing else
# is in it: the first edition's folder holds only clips, every other one a file of the user's too.
for program in $programs; do
    folder="$app_data/$program"
    mkdir -p "$folder"
    printf 'clip' >"$folder/temp1.wmv"
    printf 'clip' >"$folder/temp2.wmv"
    [ "$program" = "$first_program" ] || printf 'mine' >"$folder/notes.txt"
done

status=0
wine "$install/uninstall.exe" /S || status=$?
# The uninstaller runs on from a copy of itself: wait for that too.
wineserver -w
expect "silent uninstall's exit status" "$status" 0

gone_after() {
    if [ -e "$1" ]; then
        fail "$1 is left after uninstalling"
    else
        pass "uninstall removed $1"
    fi
}
gone_after "$install"
gone_after "$menu"
gone_after "$app_data/$first_program"
for program in $programs; do
    gone_after "$menu/$(caption_of "$program").lnk"
    [ "$program" = "$first_program" ] && continue
    gone_after "$app_data/$program/temp1.wmv"
    gone_after "$app_data/$program/temp2.wmv"
    if [ -f "$app_data/$program/notes.txt" ]; then
        pass "uninstall left a clip folder holding a file of the user's"
    else
        fail "uninstall removed a file of the user's in $app_data/$program"
    fi
done
if wine reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall key $key is left"
else
    pass "uninstall removed the key $key"
fi

if [ "$failures" -ne 0 ]; then
    printf '%s checks failed\n' "$failures"
    exit 1
fi
echo "All checks passed"
