#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root and uses it there as a person would:
# apt-get installs it with what it depends on, an ordinary user starts Sumiro from its desktop
# entry's Exec line on an X server inside the root (Xvfb, installed there only for this), clicks
# the show button, a screenshot is taken during the showing and at its end, the clip must land in
# the user's ~/.cache/sumiro, and Alt+C must then close the program. Then the package is purged
# and none of its files may be left.
#
# Usage: sudo scripts/check-package-fresh-root.sh [--root-tarball FILE] [--keep] [PACKAGE.deb]
#   PACKAGE.deb        default: the newest build/package/sumiro_*.deb (scripts/package.sh)
#   --root-tarball FILE (or SUMIRO_ROOT_TARBALL=FILE): unpack the fresh root from FILE when it
#                      exists; otherwise make it with debootstrap and save it there for next time
#   --keep             leave the root in place afterwards
# SUMIRO_DEBIAN_MIRROR chooses debootstrap's mirror. Needs root: debootstrap, chroot and mounts.
# Takes minutes. The screenshots and the log go to build/fresh-root/.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

args=("$@")
tarball=${SUMIRO_ROOT_TARBALL:-}
keep=false
deb=
while (($#)); do
    case $1 in
    --root-tarball) tarball=${2:?--root-tarball FILE}; shift 2 ;;
    --keep) keep=true; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) deb=$1; shift ;;
    esac
done
if [[ -z $deb ]]; then
    deb=$(ls -t "$repo"/build/package/sumiro_*.deb 2>/dev/null | head -n 1 || true)
fi
[[ -f $deb ]] || { echo "no package (run scripts/package.sh first, or name one)" >&2; exit 2; }
deb=$(realpath "$deb")
((EUID == 0)) || { echo "needs root (debootstrap, chroot, mounts)" >&2; exit 2; }

# The mounts made below vanish with this mount namespace, however the script ends.
if [[ -z ${SUMIRO_FRESH_ROOT_NAMESPACE:-} ]]; then
    export SUMIRO_FRESH_ROOT_NAMESPACE=1
    exec unshare --mount --propagation private "$0" "${args[@]}"
fi

out=$repo/build/fresh-root
mkdir -p "$out"
exec > >(tee "$out/log.txt") 2>&1
work=$(mktemp -d "${TMPDIR:-/var/tmp}/sumiro-fresh-root.XXXXXX")
root=$work/root
xvfb_pid=
program_pid=
cleanup() {
    # Only what this script started: a bare wait would wait for the log's tee as well.
    for pid in $program_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    for m in dev/pts dev sys proc; do
        mountpoint -q "$root/$m" 2>/dev/null && umount -l "$root/$m"
    done
    if $keep; then
        echo "root kept in $root"
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT
step() { printf '\n== %s\n' "$*"; }
fail() { echo "FAILED: $*"; exit 1; }
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

step "A fresh Debian 12 root (minbase)"
if [[ -n $tarball && -f $tarball ]]; then
    echo "unpacking $tarball"
    mkdir "$work/unpacked"
    tar -xpf "$tarball" --numeric-owner -C "$work/unpacked"
    # The root itself, or one folder holding it.
    top=("$work"/unpacked/*)
    if [[ ! -d $work/unpacked/etc && ${#top[@]} == 1 && -d ${top[0]}/etc ]]; then
        mv "${top[0]}" "$root"
    else
        mv "$work/unpacked" "$root"
    fi
else
    command -v debootstrap >/dev/null || {
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
    }
    debootstrap --variant=minbase bookworm "$root" \
        "${SUMIRO_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
    if [[ -n $tarball ]]; then
        tar -cpf "$tarball" --numeric-owner -C "$root" .
        echo "saved the root as $tarball"
    fi
fi
mkdir -p "$root/proc" "$root/sys" "$root/dev/pts"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Packages set up in the root start no services.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
in_root apt-get update -qq

step "Installing $(basename "$deb")"
cp "$deb" "$root/tmp/"
# What it would take without the packages its dependencies only recommend.
in_root sh -c "cd /tmp && apt-get install --no-install-recommends --assume-no ./$(basename "$deb")" \
    2>/dev/null | grep -E 'newly installed|additional disk space' | sed 's/^/without recommends: /' || true
used_before=$(du -sk --one-file-system "$root" | cut -f1)
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y ./$(basename "$deb")" |
    tee "$work/install.txt" | grep -E 'newly installed|additional disk space|^Setting up sumiro'
used_after=$(du -sk --one-file-system "$root" | cut -f1)
echo "Installed-Size of sumiro: $(in_root dpkg-query -W -f='${Installed-Size}' sumiro) kB"
echo "the root grew by $(((used_after - used_before) / 1024)) MB with sumiro and what it needs"
echo "Japanese font installed: $(in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' \
    fonts-sawarabi-gothic fonts-vlgothic fonts-ipafont-gothic fonts-noto-cjk 2>/dev/null | awk '$1 == "ii" {print $2}')"
in_root dpkg -L sumiro >"$work/package-files.txt"

step "Test tools in the root (not the package's): Xvfb, xdotool, xwd, netpbm"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    xvfb xdotool x11-apps netpbm >/dev/null'
in_root useradd --create-home --shell /bin/bash learner
# The runtime folder a desktop login gives the user.
uid=$(in_root id -u learner)
install -d -m 700 -o "$uid" -g "$uid" "$root/run/user/$uid"

step "Starting Sumiro from its desktop entry, as the user learner"
entry=$root/usr/share/applications/io.github.sumiro.Sumiro.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ %[fFuUdDnNickvm]//g')
echo "Exec=$exec_line"
in_root Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$work/display" >"$work/xvfb.txt" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(head -n 1 "$work/display")
[[ $display != : ]] || fail "Xvfb did not start: $(cat "$work/xvfb.txt")"
x() { in_root DISPLAY="$display" "$@"; }
# A menu starts the program in the user's home folder, with the user's environment.
chroot --userspec=learner:learner "$root" /usr/bin/env -i HOME=/home/learner USER=learner \
    LOGNAME=learner PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" \
    XDG_RUNTIME_DIR="/run/user/$uid" \
    /bin/sh -c "cd && exec $exec_line" >"$work/program.txt" 2>&1 &
program_pid=$!
window=$(x timeout 60 xdotool search --sync --onlyvisible --class '^sumiro$') ||
    fail "no window: $(cat "$work/program.txt")"
window=$(head -n 1 <<<"$window")
sleep 1
x sh -c "xwd -silent -id $window | xwdtopnm 2>/dev/null | pnmtopng >/tmp/sumiro-window.png"

step "Playing a clip: a click on the show button"
# The show button's centre in the window (app/windowlayout.h, kShowButton 8, 52, 84 x 45).
x xdotool mousemove --window "$window" 50 74 click 1
cache=$root/home/learner/.cache/sumiro
for _ in $(seq 100); do [[ -s $cache/temp2.wmv ]] && break; sleep 0.1; done
[[ -s $cache/temp2.wmv ]] || fail "no clip in ~/.cache/sumiro: $(cat "$work/program.txt")"
sleep 2.5
x sh -c "xwd -silent -id $window | xwdtopnm 2>/dev/null | pnmtopng >/tmp/sumiro-playing.png"
echo "screenshots inside the root: /tmp/sumiro-window.png, /tmp/sumiro-playing.png"
cp "$root/tmp/sumiro-window.png" "$root/tmp/sumiro-playing.png" "$out/"
# The showing's end: the practice's invitation is drawn then, in whatever Japanese font the root
# has, and nothing may stand in front of the window (an error box would take the focus).
sleep 4
x sh -c "xwd -silent -id $window | xwdtopnm 2>/dev/null | pnmtopng >/tmp/sumiro-ended.png"
cp "$root/tmp/sumiro-ended.png" "$out/"
echo "screenshot at the showing's end: $out/sumiro-ended.png"
windows=$(x xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l || true)
echo "visible windows of the program at the showing's end: $windows"
((windows <= 1)) || fail "a second window (an error box?) at the showing's end: $(cat "$work/program.txt")"

step "Closing the window with Alt+C"
x xdotool windowfocus --sync "$window"
x xdotool key alt+c
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "Alt+C did not close the program within 10 s"
status=0
wait "$program_pid" || status=$?
program_pid=
echo "exit status $status"
[[ $status == 0 ]] || fail "the program ended with $status: $(cat "$work/program.txt")"
echo "the program's standard error:"
sed 's/^/  /' "$work/program.txt"

step "Purging the package"
in_root sh -c 'DEBIAN_FRONTEND=noninteractive apt-get purge -y sumiro' | grep -E 'Purging|REMOVED'
in_root dpkg-query -W -f='${db:Status-Abbrev}' sumiro 2>/dev/null | grep -q '^ii' &&
    fail "sumiro still installed"
left=0
while read -r path; do
    [[ $path == /. ]] && continue
    [[ -e $root$path || -L $root$path ]] || continue
    # A folder that other packages share stays.
    if [[ -d $root$path && ! -L $root$path ]] && in_root dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    echo "left after the purge: $path"
    left=$((left + 1))
done <"$work/package-files.txt"
((left == 0)) || fail "$left of the package's paths are left"
echo "nothing of the package's $(wc -l <"$work/package-files.txt") paths is left"
echo "(the user's own ~/.cache/sumiro stays, as user data does: $(ls "$cache" | tr '\n' ' '))"

step "Passed"
