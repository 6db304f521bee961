#!/usr/bin/env bash
# fresh-install-audacious.sh PLUGIN_DEB RENDER_DEB [BASE]: installs the Audacious plug-in's Debian
# package with glowmote-render's as a user of a fresh Debian 12 system does, in a copy of the
# minimal system BASE (default /var/tmp/fresh-machine-base; made with debootstrap when missing):
# apt-get pulls in Audacious, which then shows the fountain, enabled with audtool, on a private
# Xvfb while it plays a song through SDL's dummy driver; a screenshot of the screen is left in the
# build tree as fresh-audacious.png. Needs root and Debian's archive; not part of the test suite.
set -uo pipefail
[ $# -ge 2 ] || { sed -n '2,7p' "$0" >&2; exit 64; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-install-audacious: needs root" >&2; exit 1; }
plugin_deb=$(realpath "$1")
render_deb=$(realpath "$2")
base=${3:-/var/tmp/fresh-machine-base}
tree=$(dirname "$(dirname "$plugin_deb")")
system=$tree/audacious-install-root
root=$(cd "$(dirname "$0")/../.." && pwd)

source "$(dirname "$0")/fresh-system.sh"
fresh_system fresh-install-audacious "$base" "$system"
cp "$plugin_deb" "$render_deb" "$root/scripts/xvfb-start" "$system/root/package/"
python3 - "$system/root/package/song.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", s, s) for s in (
        int(30000 * math.sin(i * 2 * math.pi * 441 / 44100)) for i in range(44100 * 20))))
PY
fresh_system_mount

cat > "$system/root/package/check.sh" <<'SYSTEM'
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cd /root/package
apt-get update -qq || fail "apt-get update exited $?"
start=$(date +%s)
apt-get install -y -qq ./audacious-plugin-glowmote_*.deb ./glowmote-render_*.deb > install.log 2>&1 ||
  fail "apt-get install exited $?: $(tail -3 install.log)"
echo "installed with $(grep -c '^Setting up' install.log) packages in $(( $(date +%s) - start )) s"
dpkg-query -W -f='${Status} ${Version}\n' audacious | grep -q 'install ok installed' ||
  fail "apt-get did not pull in audacious"
plugin=$(dpkg -L audacious-plugin-glowmote | grep '/Visualization/glowmote.so$')
echo "the plug-in: $plugin"
# What the check needs to look, not what the package needs.
apt-get install -y -qq --no-install-recommends xvfb imagemagick > /dev/null 2>&1 ||
  fail "installing xvfb and imagemagick exited $?"

read -r display xvfb_pid < <(bash ./xvfb-start 24 90) || { echo "FAIL: no X display"; exit 1; }
export DISPLAY=$display SDL_AUDIODRIVER=dummy HOME=/root/user XDG_RUNTIME_DIR=/root/user
mkdir -p "$HOME"
dbus-run-session -- bash -c '
  wait_for() { for _ in $(seq 300); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
  audacious --qt > audacious.log 2>&1 &
  player=$!
  wait_for audtool version || echo "FAIL: the player does not answer"
  wait_for bash -c "audtool plugin-enable sdlout on && audtool plugin-is-enabled sdlout"
  wait_for bash -c "audtool plugin-enable glowmote on && audtool plugin-is-enabled glowmote" ||
    echo "FAIL: glowmote cannot be enabled"
  audtool playlist-addurl file:///root/package/song.wav
  audtool playback-play
  sleep 4
  import -window root /root/package/fresh-audacious.png
  echo "playback: $(audtool playback-status)"
  audtool shutdown
  wait $player; echo "the player exited $?"' 2>&1 | grep -v 'fd limit' | tee session.log
kill "$xvfb_pid"
grep -q FAIL session.log && fail "the session: $(grep FAIL session.log)"
grep -q 'the player exited 0' session.log || fail "the player did not exit cleanly"
lit=$(convert fresh-audacious.png -crop 400x300+1+20 -threshold 35% -format '%[fx:mean]' info:)
echo "lit share of the dock's area: $lit"
awk -v lit="$lit" 'BEGIN { exit !(lit > 0.005) }' || fail "no fountain in the dock's area"
[ $failures -eq 0 ] && echo "fresh install: all checks passed" || echo "fresh install: $failures check(s) failed"
[ $failures -eq 0 ]
SYSTEM
chroot "$system" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  bash /root/package/check.sh
code=$?
cp "$system/root/package/fresh-audacious.png" "$tree/" 2>/dev/null
cleanup
exit $code
