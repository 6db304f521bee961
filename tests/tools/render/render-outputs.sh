#!/usr/bin/env bash
# render-outputs.sh RENDER: glowmote-render's files are whole or absent: a run that fails, fills the
# disk or is stopped by a signal leaves earlier files as they were and no temporary file behind;
# links are replaced, not written through; an output is never an input.
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
# The names and contents of everything under the given folders (links as their targets).
snapshot() { find "$@" -printf '%p %y %l\n' | sort; find "$@" -type f -exec md5sum {} + | sort; }
no_temporaries() {
  local left
  left=$(find "$@" -name '.*.part')
  [ -z "$left" ] || fail "temporary files left behind: $left"
}

python3 - <<'PY'
import struct, wave
with wave.open("song.wav", "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(struct.pack("<h", 0x3000) * 8000)
PY

# Earlier outputs of every kind, as a user has them from the day before.
earlier() {
  rm -rf out && mkdir -p out/frames
  for f in out/v.mkv out/g.gif out/t.jsonl out/s.bmp out/frames/frame-00001.png \
           out/frames/frame-00500.png; do
    echo "earlier $f" > "$f"
  done
}
all_outputs=(--video out/v.mkv --gif out/g.gif --trace out/t.jsonl --sheet out/s.bmp
             --out out/frames --every 30)

# Stopped by a signal part-way: exit status 128 + the signal, a line, everything as it was.
set -m # background runs get SIGINT as a foreground one does (not ignored)
for signal in INT:130 TERM:143 HUP:129; do
  name=${signal%:*} status=${signal#*:}
  earlier
  before=$(snapshot out)
  "$render" --seconds 120 "${all_outputs[@]}" --quiet 2> err.txt &
  pid=$!
  for _ in $(seq 200); do
    [ -n "$(find out/frames -name '.frame-*.part')" ] && break
    sleep 0.05
  done
  kill -"$name" "$pid"
  wait "$pid"
  got=$?
  [ "$got" -eq "$status" ] || fail "SIG$name: exit status $got, not $status"
  grep -q "SIG$name.*nothing is written" err.txt || fail "SIG$name: no line says so: $(cat err.txt)"
  [ "$(snapshot out)" = "$before" ] || fail "SIG$name changed the earlier outputs"
  no_temporaries out
done
set +m

# One stop signal ends the run at once wherever it waits: here for a reader of a pipe that has
# none. (Given up on, and killed, after 20 s.)
mkfifo unread.pipe
"$render" --frames 10 --trace unread.pipe --gif waiting.gif --quiet 2> err.txt &
pid=$!
for _ in $(seq 400); do
  [ "$(cat /proc/$pid/wchan 2> /dev/null)" = wait_for_partner ] && break
  sleep 0.05
done
kill -TERM "$pid"
for _ in $(seq 400); do
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2> /dev/null; then
  fail "SIGTERM did not end a run that waits for a pipe's reader"
  kill -KILL "$pid"
fi
wait "$pid"
got=$?
[ "$got" -eq 143 ] && grep -q "SIGTERM.*nothing is written" err.txt ||
  fail "a run waiting for a pipe, stopped: exit status $got, $(cat err.txt)"
[ ! -e waiting.gif ] || fail "a run stopped while it waited wrote its GIF"
no_temporaries .

# A killed run's temporaries (SIGKILL leaves them) are removed by the next run that writes those
# names there; a running one's, and those of other names, stay.
sleep 0 & dead=$!
wait "$dead"
mkdir -p stale/frames
touch "stale/.s.gif.$dead-1.part" "stale/frames/.frame-00001.png.$dead-4.part" \
      "stale/.other.gif.$dead-1.part" "stale/.s.gif.$$-2.part" "stale/frames/.notes.txt.$dead-1.part"
"$render" --frames 2 --gif stale/s.gif --out stale/frames --quiet || fail "the stale run exited $?"
[ "$(find stale -name '*.part' -printf '%P\n' | sort | tr '\n' ' ')" = \
  ".other.gif.$dead-1.part .s.gif.$$-2.part frames/.notes.txt.$dead-1.part " ] ||
  fail "after a run over stale temporaries: $(find stale -name '*.part' -printf '%P ')"
rm -rf stale

# A reader that goes away: the run fails and cleans up, as for any other write error.
"$render" --frames 100000 --trace - --out piped --quiet 2> err.txt | head -1 > /dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || fail "a closed pipe: exit status $status"
grep -q "cannot write -: Broken pipe" err.txt || fail "a closed pipe: $(cat err.txt)"
[ ! -e piped ] || fail "a closed pipe left the frames folder"

# A full disk: a small file system of its own, where one is to be had.
if unshare -m true 2> /dev/null; then
  earlier
  before=$(snapshot out)
  # The video fills the disk; the outputs outside it are dropped all the same.
  unshare -m bash -c "mount -t tmpfs -o size=96k tmpfs out/frames || exit 77
    echo 'earlier out/frames/frame-00001.png' > out/frames/frame-00001.png
    echo 'earlier out/frames/frame-00500.png' > out/frames/frame-00500.png
    '$render' --seconds 20 --video out/frames/v.mkv --trace out/t.jsonl --sheet out/s.bmp \
      --gif out/g.gif --quiet 2> err.txt
    echo \$? > status.txt
    find out/frames -printf '%p %y\n' | sort > inside.txt"
  if [ $? -ne 77 ]; then
    [ "$(cat status.txt)" = 1 ] || fail "a full disk: exit status $(cat status.txt)"
    grep -q "cannot write video out/frames/v.mkv: .*No space left on device" err.txt ||
      fail "a full disk is not named: $(cat err.txt)"
    [ "$(wc -l < err.txt)" -eq 1 ] || fail "a full disk printed $(wc -l < err.txt) lines"
    [ "$(cat inside.txt)" = "$(printf 'out/frames d\nout/frames/frame-00001.png f\nout/frames/frame-00500.png f')" ] ||
      fail "the full disk holds: $(cat inside.txt)"
    [ "$(snapshot out)" = "$before" ] || fail "a full disk changed the earlier outputs"
    no_temporaries out
  fi
else
  echo "no private file system here: the full-disk case is left out"
fi
# A device is written as it is, and its failure said.
"$render" --frames 100 --trace /dev/full --quiet 2> err.txt
[ $? -eq 1 ] && grep -q "cannot write /dev/full: No space left on device" err.txt ||
  fail "/dev/full: $(cat err.txt)"
[ -c /dev/full ] || fail "/dev/full is no longer a device"

# A failure part-way through the run (the trace's device fails) keeps the frames folder as it
# was, and a folder the run made goes again.
earlier
before=$(snapshot out)
"$render" --frames 300 --every 10 --out out/frames --sheet out/s.bmp --trace /dev/full \
  --quiet 2> /dev/null
[ $? -eq 1 ] || fail "a failing trace did not fail the run"
[ "$(snapshot out)" = "$before" ] || fail "a failed run changed the earlier outputs"
"$render" --frames 300 --every 10 --out new/deeper --trace /dev/full --quiet 2> /dev/null
[ ! -e new ] || fail "a failed run left the folder it made: $(find new)"

# --out replaces the earlier frames at the end, removes the rest of them (links as links) and
# leaves everything else alone.
rm -rf reused outside && mkdir -p reused/frame-00088.png outside
echo keep > outside/target
ln -s ../outside/target reused/frame-00001.png
ln -s ../outside/target reused/frame-00077.png
touch reused/frame-00099.png reused/frame-1234.png reused/frame-00002.png.bak reused/notes.txt
ln -s outside/target trace-link.jsonl
"$render" --frames 2 --out reused --trace trace-link.jsonl 2> err.txt || fail "reused --out exited $?"
[ "$(ls reused | tr '\n' ' ')" = "frame-00001.png frame-00002.png frame-00002.png.bak frame-00088.png frame-1234.png notes.txt " ] ||
  fail "reused --out holds: $(ls reused | tr '\n' ' ')"
[ -f reused/frame-00001.png ] && [ ! -L reused/frame-00001.png ] ||
  fail "a frame was written through a link"
[ -f trace-link.jsonl ] && [ ! -L trace-link.jsonl ] && [ "$(wc -l < trace-link.jsonl)" = 2 ] ||
  fail "the trace was written through a link"
[ "$(cat outside/target)" = keep ] || fail "a file outside the folder was written"
grep -q "removed 2 frame files of an earlier run from reused" err.txt ||
  fail "the removal is not told: $(cat err.txt)"
no_temporaries reused .

# An output that is an input, by any name: refused with both names, nothing read or written.
cp song.wav copy.wav && ln copy.wav hard.wav && ln -s copy.wav soft.wav
printf '0.2\n1.5\n1.4\n1\n0\n0.1\n2\n' > glowmote.txt
before=$(snapshot copy.wav glowmote.txt)
expect_refusal() {
  local text=$1; shift
  "$render" --frames 5 --quiet "$@" > /dev/null 2> err.txt
  local got=$?
  [ "$got" -eq 2 ] || fail "$*: exit status $got, not 2"
  [ "$(wc -l < err.txt)" -eq 1 ] && grep -qF -- "$text" err.txt || fail "$*: $(cat err.txt)"
}
expect_refusal "the output copy.wav (--trace) is the input copy.wav (--audio): nothing is read" \
  --audio copy.wav --trace copy.wav
expect_refusal "the output hard.wav (--trace) is the input copy.wav (--audio)" \
  --audio copy.wav --trace hard.wav
expect_refusal "the output soft.wav (--trace) is the input copy.wav (--audio)" \
  --audio copy.wav --trace soft.wav
ln -s glowmote.txt settings.bmp
expect_refusal "(--sheet) is the input glowmote.txt (--settings)" \
  --settings glowmote.txt --trace t.jsonl --sheet "$work/settings.bmp"
mkdir -p frames-in && ln -s ../glowmote.txt frames-in/frame-00003.png
expect_refusal "the output frames-in/frame-00003.png (--out) is the input glowmote.txt" \
  --settings glowmote.txt --out frames-in
expect_refusal "--gif same.gif and --trace ./same.gif name the same file" \
  --gif same.gif --trace ./same.gif
[ "$(snapshot copy.wav glowmote.txt)" = "$before" ] || fail "an input was changed"
[ ! -e t.jsonl ] && [ ! -e same.gif ] || fail "a refused run wrote an output"

# The settings file's warnings come before the run; an explanation takes no output.
printf '\xEF\xBB\xBF0.2\n1.5\n1.4\n1\n0\n0.1\n' > bom.txt
"$render" --settings bom.txt --frames 2 --trace bom.jsonl --quiet 2> err.txt ||
  fail "--settings with warnings exited $?"
grep -q "warning: bom.txt line 1 (Gravity): the file begins with a UTF-8 byte-order mark" err.txt ||
  fail "no warning for a byte-order mark: $(cat err.txt)"
grep -q "warning: bom.txt line 7 (SpriteStyle): the line is missing (the file ends before it): SpriteStyle reads as 0" err.txt ||
  fail "no warning for a missing line: $(cat err.txt)"
"$render" --settings glowmote.txt --frames 2 --trace clean.jsonl --quiet 2> err.txt
[ ! -s err.txt ] || fail "a clean settings file gave: $(cat err.txt)"
"$render" --explain-settings glowmote.txt --out explained > /dev/null 2> err.txt
[ $? -eq 2 ] && grep -q -- "--explain-settings only explains the file" err.txt ||
  fail "--explain-settings with --out: $(cat err.txt)"
[ ! -e explained ] || fail "--explain-settings with --out made the folder"
"$render" --seconds 5000000 --trace long.jsonl 2> err.txt
[ $? -eq 2 ] && grep -q "its ticks would not fit the 32-bit millisecond counter" err.txt ||
  fail "a long --seconds: $(cat err.txt)"

report_checks
