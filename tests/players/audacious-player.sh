#!/usr/bin/env bash
# audacious-player.sh CASE PLUGIN ROOT WORK: the plug-in PLUGIN (glowmote.so) in the real Audacious,
# started with --qt on a private Xvfb with a private D-Bus session and home, playing through SDL's
# dummy driver (no sound card). Audacious finds its plug-ins beside its own executable, so a copy
# of it in WORK/prefix/bin sees the system's plug-ins and this one. The plug-in is enabled as a
# user does, with audtool. CASE:
#   fountain  a loud and a silent WAV: the widget's area shows particles, clearly brighter for the
#             loud one; a stop, a seek and a track change go on drawing; a glowmote.txt that cannot
#             be read shows its error in the widget while the music goes on; a quit while it draws
#             ends cleanly.
#   cycles    enable and disable 50 times while a song plays: no crash, the player's RSS flat.
set -uo pipefail
case_name=$1
plugin=$(realpath "$2")
root=$(realpath "$3")
work=$4
rm -rf "$work"
mkdir -p "$work/home" "$work/data"
work=$(realpath "$work")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The player's folders: its executable copied, its plug-in folders linked, this plug-in added.
audacious=$(command -v audacious) || { echo "audacious-player: no audacious (Debian package audacious)"; exit 1; }
plugin_dir=$(pkg-config --variable=plugin_dir audacious)
prefix_plugins=$work/prefix/${plugin_dir#$(pkg-config --variable=prefix audacious)/}
mkdir -p "$work/prefix/bin" "$prefix_plugins/Visualization"
cp "$audacious" "$work/prefix/bin/"
ln -s /usr/share "$work/prefix/share"
for folder in "$plugin_dir"/*; do
  [ "$(basename "$folder")" = Visualization ] || ln -s "$folder" "$prefix_plugins/"
done
ln -s "$plugin" "$prefix_plugins/Visualization/glowmote.so"

# The shipped settings and looks, as the package installs them, and nothing of this machine's.
mkdir -p "$work/data/glowmote"
cp "$root/data/glowmote.txt" "$work/data/glowmote/"
cp -r "$root/data/looks" "$work/data/glowmote/"

python3 - "$work" <<'PY'
import math, struct, sys, wave
for name, amplitude in (("loud", 30000), ("silent", 0)):
    with wave.open(f"{sys.argv[1]}/{name}.wav", "wb") as w:
        w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
        w.writeframes(b"".join(struct.pack("<hh", s, s) for s in (
            int(amplitude * math.sin(i * 2 * math.pi * 441 / 44100)) for i in range(44100 * 30))))
PY

read -r display xvfb_pid < <("$root/scripts/xvfb-start" 24 90) || { echo "audacious-player: no X display"; exit 1; }
trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share XDG_DATA_DIRS=$work/data XDG_RUNTIME_DIR=$work/home
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
export CASE=$case_name WORK=$work ROOT=$root

# Everything that talks to the player runs inside its D-Bus session.
dbus-run-session -- bash -s <<'SESSION'
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Polls until the command succeeds, for at most 20 seconds.
wait_for() { for _ in $(seq 200); do "$@" > /dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
status_is() { [ "$(audtool playback-status)" = "$1" ]; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$player/status"; }

# The widget's area in a screenshot: the largest black region that is not the root window's
# background (which reaches the screen's far corner); the particles inside do not break it.
# Printed as "x y width height".
widget_area() { # SHOT
  convert "$1" -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read(); width, height = 1024, 768
dark = bytearray(1 if data[3 * i] + data[3 * i + 1] + data[3 * i + 2] < 90 else 0
                 for i in range(width * height))
seen = bytearray(width * height); best = None
for start in range(width * height):
    if not dark[start] or seen[start]:
        continue
    stack = [start]; seen[start] = 1; count = 0
    x0, y0, x1, y1 = width, height, 0, 0
    while stack:
        i = stack.pop(); count += 1
        x, y = i % width, i // width
        x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
        for j in ((i - 1) if x else -1, (i + 1) if x + 1 < width else -1, i - width, i + width):
            if 0 <= j < width * height and dark[j] and not seen[j]:
                seen[j] = 1; stack.append(j)
    if not (x1 == width - 1 and y1 == height - 1) and (best is None or count > best[0]):
        best = (count, x0, y0, x1 - x0 + 1, y1 - y0 + 1)
print(*best[1:])'
}
# The mean brightness (0 to 255) of an area of a screenshot, and the share of its pixels lit.
brightness() { # SHOT X Y WIDTH HEIGHT
  convert "$1" -crop "${4}x$5+$2+$3" -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read(); n = len(data) // 3
lit = sum(1 for i in range(n) if data[3 * i] + data[3 * i + 1] + data[3 * i + 2] >= 90)
print("%.3f %.4f" % (sum(data) / len(data), lit / n))'
}

cd "$WORK"
./prefix/bin/audacious --qt > audacious.log 2>&1 &
player=$!
wait_for audtool version || { echo "FAIL: the player does not answer on D-Bus"; exit 1; }
# The player answers before it has looked at every plug-in the first time.
wait_for bash -c 'audtool plugin-enable sdlout on && audtool plugin-is-enabled sdlout' ||
  fail "sdlout cannot be enabled"
wait_for bash -c 'audtool plugin-enable glowmote on && audtool plugin-is-enabled glowmote' ||
  fail "glowmote cannot be enabled"

case $CASE in
fountain)
  # The widget's area, found in a picture of the fountain before any music: dim particles only.
  sleep 0.5
  import -window root before.png
  read -r lx ly lw lh < <(widget_area before.png)
  echo "widget at $lx,$ly ${lw}x$lh"
  [ "$lw" -ge 400 ] && [ "$lh" -ge 300 ] || fail "the widget's area is ${lw}x$lh"
  # Pictures of the widget's area until `condition MEAN LIT` holds, for at most 20 seconds; the
  # last one's figures in $mean and $lit, and the picture in SHOT.
  shoot_until() { # SHOT CONDITION
    local start=$SECONDS
    while :; do
      import -window root "$1"
      read -r mean lit < <(brightness "$1" "$lx" "$ly" "$lw" "$lh")
      python3 -c "import sys; m, l = $mean, $lit; sys.exit(0 if $2 else 1)" && return 0
      [ $((SECONDS - start)) -ge 20 ] && return 1
      sleep 0.2
    done
  }

  audtool playlist-addurl "file://$WORK/loud.wav"
  audtool playlist-addurl "file://$WORK/silent.wav"
  audtool playback-play
  wait_for status_is playing || fail "the loud song does not play"
  # The loud song's big, bright particles fill part of the widget.
  shoot_until loud.png "m > 3 and l > 0.03" || fail "no bright fountain for the loud song: mean $mean, lit $lit"
  loud=$mean
  audtool playlist-advance # a track change while it draws
  wait_for bash -c '[ "$(audtool playlist-position)" = 2 ]' || fail "no track change"
  # Once the loud song's particles are gone, the silent one's are small and dim, but there.
  shoot_until silent.png "m * 3 < $loud and l > 0" ||
    fail "not clearly brighter for the loud song, or no particles: loud $loud, silent mean $mean, lit $lit"
  echo "mean brightness (of 255) of the widget's area: loud $loud, silent $mean"

  # Seek and stop: the fountain goes on (a later picture differs).
  audtool playlist-jump 1 && audtool playback-play && audtool playback-seek 10
  audtool playback-stop
  wait_for status_is stopped || fail "no stop"
  import -window root stopped.png
  crop() { convert "$1" -crop "${lw}x$lh+$lx+$ly" rgb:-; }
  moved() { import -window root stopped-later.png && ! cmp -s <(crop stopped.png) <(crop stopped-later.png); }
  wait_for moved || fail "the fountain stands still after a stop"

  # A glowmote.txt of the user's that cannot be read (a process's memory at 0 gives an input
  # error, even to root): a new run (disabled and enabled) shows the error in the widget's area in
  # place of the fountain, and the music goes on.
  mkdir -p "$XDG_DATA_HOME/glowmote"
  ln -s /proc/self/mem "$XDG_DATA_HOME/glowmote/glowmote.txt"
  audtool plugin-enable glowmote off
  audtool plugin-enable glowmote on
  audtool playback-play
  wait_for status_is playing || fail "the song does not play with the error shown"
  # White text on black, and no fountain moving.
  shoot_until error.png "0.005 < l < 0.2" || fail "no error text in the widget's area (lit $lit)"
  import -window root error-later.png
  cmp -s <(crop error.png) <(crop error-later.png) || fail "something moves behind the error"
  grep -q "cannot read settings file $XDG_DATA_HOME/glowmote/glowmote.txt: I/O error" audacious.log ||
    fail "the player's log does not say why the file cannot be read"
  rm "$XDG_DATA_HOME/glowmote/glowmote.txt"
  audtool plugin-enable glowmote off
  audtool plugin-enable glowmote on

  # A quit while it draws.
  audtool shutdown
  ;;
cycles)
  audtool playlist-addurl "file://$WORK/loud.wav"
  audtool playback-play
  wait_for status_is playing || fail "the song does not play"
  for cycle in $(seq 50); do
    audtool plugin-enable glowmote off
    audtool plugin-enable glowmote on
    sleep 0.05
    [ "$cycle" = 10 ] && first=$(rss_kb)
  done
  last=$(rss_kb)
  echo "RSS after 10 cycles ${first} kB, after 50 ${last} kB"
  # 40 cycles that each kept a frame's picture (0.5 MB) would add 20 MB.
  [ $((last - first)) -lt 4096 ] || fail "RSS grew by $((last - first)) kB over 40 cycles"
  audtool plugin-is-enabled glowmote || fail "glowmote is not enabled after the cycles"
  status_is playing || fail "the song stopped during the cycles"
  audtool shutdown
  ;;
esac

for _ in $(seq 200); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$player" 2>/dev/null; then
  fail "the player did not quit"
  kill "$player"
fi
wait "$player"
code=$?
[ $code -eq 0 ] || fail "the player exited $code"
grep -qiE 'segmentation|aborted|terminate called' audacious.log && fail "the player's log: $(grep -iE 'segmentation|aborted|terminate' audacious.log | head -2)"
[ $failures -eq 0 ]
SESSION
session=$?
[ $session -eq 0 ] || failures=$((failures + 1))
[ $failures -eq 0 ] && echo "all checks passed" || echo "checks failed (see $work)"
[ $failures -eq 0 ]
