#!/usr/bin/env bash
# render-command.sh RENDER: runs glowmote-render as a user does and checks what it writes.
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

# The same options twice give the same bytes, in every output: this table's, which are the ones
# the help lists.
declare -A outputs=([--out]=frames [--gif]=.gif [--video]=.mkv [--trace]=.jsonl)
listed=$("$render" --help | sed -n 's/^Output (at least one of \(.*\))$/\1/p' | tr -d ,)
[ "$(printf '%s\n' $listed | sort)" = "$(printf '%s\n' "${!outputs[@]}" | sort)" ] ||
  fail "the help lists the outputs '$listed', this test ${!outputs[*]}"
for run in a b; do
  args=()
  for option in "${!outputs[@]}"; do
    args+=("$option" "$run${outputs[$option]}")
  done
  "$render" --frames 45 --every 15 "${args[@]}" --seed 3 --format rgb565 --quiet ||
    fail "run $run exited $?"
done
[ "$(ls aframes)" = "$(printf 'frame-00015.png\nframe-00030.png\nframe-00045.png')" ] ||
  fail "frame files: $(ls aframes | tr '\n' ' ')"
for f in aframes/* a.*; do
  cmp -s "$f" "b${f#a}" || fail "$f differs between two identical runs"
done
[ "$(wc -l < a.jsonl)" -eq 45 ] || fail "trace has $(wc -l < a.jsonl) lines, not 45"
head -c 6 a.gif | grep -q GIF89a || fail "no GIF89a header"
"$render" --frames 45 --trace seed4.jsonl --seed 4 --format rgb565 --quiet
cmp -s a.jsonl seed4.jsonl && fail "another seed gives the same trace"

# The run's length follows the audio by default: 8 s of built-in tune at 10 frames per second.
"$render" --fps 10 --trace tune.jsonl || fail "default run exited $?"
[ "$(wc -l < tune.jsonl)" -eq 79 ] || fail "default run has $(wc -l < tune.jsonl) frames"

# A WAV file as the music: a constant level of 0x40 for half a second, then past its end 0.
python3 - <<'PY'
import struct, wave
with wave.open("level.wav", "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(struct.pack("<hh", 0x4000, -0x8000) * 4000)
PY
"$render" --wav level.wav --frames 60 --fps 60 --trace wav.jsonl --quiet || fail "--wav exited $?"
grep -q '"frame":1,.*"level_sample":64,' wav.jsonl || fail "frame 1 does not read 64 from the WAV"
grep -q '"frame":31,.*"level_sample":0,' wav.jsonl || fail "past the end of the WAV is not 0"

# Float WAV, the same music as the 16-bit one: the same level (libsndfile used to read it as 0).
ffmpeg -v error -nostdin -i level.wav -c:a pcm_f32le level-float.wav
"$render" --audio level-float.wav --frames 60 --trace float.jsonl --quiet || fail "float exited $?"
cmp -s wav.jsonl float.jsonl || fail "a float WAV gives another level than its 16-bit copy"

# Cut short: rendered as far as it goes, with one warning.
head -c 8044 level.wav > cut.wav
"$render" --audio cut.wav --frames 60 --trace cut.jsonl --quiet 2> err.txt || fail "cut exited $?"
grep -q "warning: cut.wav: the file is cut short" err.txt || fail "no warning for a cut file"
grep -q '"frame":1,.*"level_sample":64,' cut.jsonl || fail "a cut file loses its first samples"

# The trace to standard output; a fractional frame rate.
"$render" --frames 45 --trace - --fps 29.97 --quiet > stdout.jsonl || fail "--trace - exited $?"
[ ! -e ./- ] || fail "--trace - wrote a file named -"
[ "$(wc -l < stdout.jsonl)" -eq 45 ] || fail "--trace - wrote $(wc -l < stdout.jsonl) lines"
grep -q '"frame":3,"tick":100,' stdout.jsonl || fail "frame 3 at 29.97 fps is not at tick 100"

# A reused --out folder: the old frames go, everything else stays.
mkdir -p reused && touch reused/frame-99999.png reused/frame-00001.png.bak reused/notes.txt
"$render" --frames 2 --out reused --quiet || fail "reused --out exited $?"
[ "$(ls reused | tr '\n' ' ')" = "frame-00001.png frame-00001.png.bak frame-00002.png notes.txt " ] ||
  fail "reused --out holds: $(ls reused | tr '\n' ' ')"

# Without --settings, the first glowmote/glowmote.txt of the XDG data folders is read.
mkdir -p xdg/glowmote && printf '0.2\n1.5\n1.4\n1.0\n0.0\n0.3\n2\n' > xdg/glowmote/glowmote.txt
XDG_DATA_HOME="$PWD/xdg" "$render" --frames 20 --trace xdg.jsonl --quiet || fail "xdg run exited $?"
"$render" --settings xdg/glowmote/glowmote.txt --frames 20 --trace named.jsonl --quiet
cmp -s xdg.jsonl named.jsonl || fail "the XDG data folder's settings were not the run's"
XDG_DATA_HOME="$PWD/none" XDG_DATA_DIRS="$PWD/none" "$render" --frames 20 --trace none.jsonl --quiet
cmp -s xdg.jsonl none.jsonl && fail "the initial values gave the XDG file's run"
# ... and it is an input like a named one: never written over.
XDG_DATA_HOME="$PWD/xdg" "$render" --frames 1 --trace xdg/glowmote/glowmote.txt 2> /dev/null
[ $? -eq 2 ] || fail "a trace over the default settings file was not refused"

# A GIF that would be very large says so, before it is written.
ln -s /dev/full full.gif
"$render" --fps 50 --frames 6001 --gif full.gif --quiet 2> err.txt
grep -q "warning: the GIF will hold 6001 pictures.*--every.*--video" err.txt ||
  fail "no hint for a large GIF: $(head -1 err.txt)"
# ... and its size once its first pictures are written, near the size it takes (loud noise, the
# same noise every run).
ffmpeg -v error -nostdin -f lavfi -i "anoisesrc=d=125:c=pink:a=0.5:seed=1" -ar 8000 noise.wav
"$render" --audio noise.wav --fps 50 --frames 6001 --gif large.gif --quiet 2> err.txt ||
  fail "the large GIF's run exited $?"
told=$(sed -n 's/.*warning: the GIF will be about \([0-9]*\) MB.*/\1/p' err.txt)
real=$(($(stat -c %s large.gif) / 1000000))
[ -n "$told" ] && [ $((told * 4)) -ge $((real * 3)) ] && [ $((told * 4)) -le $((real * 5)) ] ||
  fail "the large GIF was told as '${told:-nothing}' MB and takes $real MB"
rm -f large.gif

# The sheet alone: the 60 by 60 24-bit bitmap, and no run.
"$render" --sheet sheet.bmp || fail "--sheet exited $?"
[ "$(stat -c %s sheet.bmp)" -eq 10854 ] || fail "sheet.bmp is $(stat -c %s sheet.bmp) bytes"
[ "$(head -c 2 sheet.bmp)" = BM ] || fail "sheet.bmp is no bitmap"

# Explaining a settings file.
printf '0.25 gravity\n-1.5e-1\n.5\n7\n\n1.5x\n-1x\n' > worked.txt
"$render" --explain-settings worked.txt > explained.txt
[ $? -eq 3 ] || fail "--explain-settings of a file with warnings did not exit 3"
printf '0.2 gravity\n1.5\n1.4\n1.0\n0.0\n0.1\n2\n' > clean.txt
"$render" --explain-settings clean.txt > /dev/null || fail "a clean file's explanation exited $?"
for expected in 'line 1 (Gravity): "0.25" gives 0.25 (well-formed)' \
                'line 2 (SizeDecay): "-1.5e-1" gives -0.15 (well-formed)' \
                'line 3 (BounceDivisor): ".5" gives 0.5 (well-formed)' \
                'line 5 (Drift): "" gives 0 (empty)' \
                'line 6 (DriftRate): "1.5x" gives 15 (malformed)' \
                'line 7 (SpriteStyle): "-1x" gives 1 (malformed)' \
                '  warning: SizeDecay of 0 or below keeps particles alive forever'; do
  grep -qxF -- "$expected" explained.txt || grep -qF -- "$expected" explained.txt ||
    fail "explanation lacks: $expected"
done

# Errors: a non-zero exit and one line on stderr.
expect_error() {
  local code=$1 text=$2; shift 2
  "$render" "$@" > out.txt 2> err.txt
  local got=$?
  [ "$got" -eq "$code" ] || fail "$* exited $got, not $code"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$* printed $(wc -l < err.txt) error lines"
  grep -qF -- "$text" err.txt || fail "$*: '$(cat err.txt)' lacks '$text'"
}
touch afile
expect_error 2 "unknown option --bogus" --bogus
expect_error 2 "--every '0' is not valid" --every 0
expect_error 1 "cannot read audio level.txt" --wav level.txt --frames 1 --trace t.jsonl
echo "not audio" > noise.wav
expect_error 1 "cannot read audio noise.wav" --wav noise.wav --frames 1 --trace t.jsonl
expect_error 1 "cannot make directory afile/frames" --out afile/frames --frames 1
# Nothing to write: said, and nothing written.
head -c 44 level.wav > empty.wav
printf '\x00\x00\x00\x00' | dd of=empty.wav bs=1 seek=40 conv=notrunc status=none
expect_error 1 "empty.wav: the file holds no audio samples" --audio empty.wav --gif empty.gif
[ ! -e empty.gif ] || fail "an audio file with no samples left a GIF behind"
expect_error 1 "the run has no frames" --frames 0 --trace zero.jsonl
expect_error 1 "--every 100 is more than the run's 50 frames" --frames 50 --every 100 --out none
expect_error 2 "nothing to write: give --out, --gif, --video or --trace" --frames 10
expect_error 2 "--fps '29.97.1' is not valid" --fps 29.97.1 --trace t.jsonl
expect_error 2 "--video 'a.avi' is not valid" --video a.avi
# An output's name says its format; an option that would do nothing is named.
expect_error 2 "--gif 'p.png' is not valid: expected a file ending in .gif" --gif p.png
expect_error 2 "--sheet 's.txt' is not valid: expected a file ending in .bmp" --sheet s.txt
expect_error 2 "--video-scale does nothing without --video" --video-scale 3 --gif g.gif
[ ! -e g.gif ] && [ ! -e p.png ] || fail "a refused run wrote its GIF"
expect_error 1 "cannot write ." --trace . --frames 1
expect_error 1 "cannot write afile/x.bmp" --sheet afile/x.bmp
expect_error 1 "cannot write afile/x.gif" --gif afile/x.gif --frames 1
expect_error 1 "missing.txt: File not found" --settings missing.txt --frames 1 --trace t.jsonl
expect_error 1 "missing.txt: File not found" --explain-settings missing.txt
expect_error 1 "nodir/glowmote.txt: Invalid filename" --explain-settings nodir/glowmote.txt

report_checks
