#!/usr/bin/env bash
# fresh-install-test.sh DEB [BASE]: installs the Debian package of glowmote-render as a user of a
# fresh Debian 12 system does, in a copy of the minimal system BASE (default
# /var/tmp/fresh-machine-base; made with debootstrap when missing): apt-get pulls its
# dependencies, the command makes a video of a song from an empty folder with the installed
# default settings, man finds its page, and apt-get remove leaves none of its files. Needs root
# and Debian's archive; the copy lies in the build tree beside the package's dist/ folder.
set -uo pipefail
[ $# -ge 1 ] || { sed -n '2,7p' "$0" >&2; exit 64; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-install-test: needs root" >&2; exit 1; }
deb=$(realpath "$1")
base=${2:-/var/tmp/fresh-machine-base}
system=$(dirname "$(dirname "$deb")")/deb-install-root

source "$(dirname "$0")/fresh-system.sh"
fresh_system fresh-install-test "$base" "$system"
cp "$deb" "$system/root/package/"
# Three seconds of a tone that swells, as the song.
python3 - "$system/root/package/song.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", s, s) for s in (
        int(30000 * (i / 132300) * math.sin(i * 2 * math.pi * 440 / 44100)) for i in range(132300))))
PY
fresh_system_mount

cat > "$system/root/package/check.sh" <<'SYSTEM'
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd /root/package
deb=$(ls glowmote-render_*.deb)
apt-get update -qq || fail "apt-get update exited $?"
# A system where manual pages are read has man-db.
apt-get install -y -qq --no-install-recommends man-db > /dev/null || fail "installing man-db exited $?"
start=$(date +%s)
apt-get install -y -qq --no-install-recommends "./$deb" > install.log 2>&1 ||
  fail "apt-get install exited $?: $(tail -3 install.log)"
echo "installed with $(grep -c '^Setting up' install.log) packages in $(( $(date +%s) - start )) s"
for dependency in $(dpkg-deb --field "$deb" Depends | sed -e 's/([^)]*)//g' -e 's/,/ /g'); do
  dpkg-query -W -f='${Status}' "$dependency" 2>/dev/null | grep -q 'install ok installed' ||
    fail "dependency $dependency is not installed"
done

mkdir /root/empty && cd /root/empty && cp /root/package/song.wav .
glowmote-render --audio song.wav --video song.mp4 --quiet || fail "the video run exited $?"
[ "$(dd if=song.mp4 bs=1 skip=4 count=4 2>/dev/null)" = ftyp ] || fail "song.mp4 is no MP4 file"
[ "$(ls | tr '\n' ' ')" = "song.mp4 song.wav " ] || fail "the folder holds: $(ls | tr '\n' ' ')"
# The installed settings are the run's: a change to them changes the run.
glowmote-render --frames 30 --trace shipped.jsonl --quiet
cp /usr/share/glowmote/glowmote.txt /root/glowmote.txt.saved
printf '0.2\n1.5\n1.4\n1.0\n0.0\n0.3\n2\n' > /usr/share/glowmote/glowmote.txt
glowmote-render --frames 30 --trace changed.jsonl --quiet
cp /root/glowmote.txt.saved /usr/share/glowmote/glowmote.txt
cmp -s shipped.jsonl changed.jsonl && fail "the installed glowmote.txt is not read by default"

[ "$(man -w glowmote-render)" = /usr/share/man/man1/glowmote-render.1.gz ] ||
  fail "man -w glowmote-render: $(man -w glowmote-render 2>&1)"
bash -c 'source /usr/share/bash-completion/completions/glowmote-render && complete -p glowmote-render' \
  > /dev/null || fail "the completion does not load"

dpkg -L glowmote-render > /root/files.txt
apt-get remove -y -qq glowmote-render > /dev/null || fail "apt-get remove exited $?"
while read -r path; do
  # A folder that other packages hold too stays.
  [ -e "$path" ] && ! { [ -d "$path" ] && dpkg -S "$path" > /dev/null 2>&1; } && fail "left after remove: $path"
done < /root/files.txt
[ $failures -eq 0 ] && echo "fresh install: all checks passed" || echo "fresh install: $failures check(s) failed"
[ $failures -eq 0 ]
SYSTEM
chroot "$system" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  bash /root/package/check.sh
code=$?
cleanup
exit $code
