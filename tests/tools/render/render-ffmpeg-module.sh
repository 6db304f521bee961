#!/usr/bin/env bash
# render-ffmpeg-module.sh RENDER MODULE FROM_BIN: FFmpeg's libraries are mapped only by the runs
# that need them, through the module that the program finds from its own location (beside it, or
# at FROM_BIN relative to its folder as installed), and a run that needs a module it cannot load
# says so in one line.
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
module=$(realpath "$2")
from_bin=$3
ffmpeg_libraries='lib(avformat|avcodec|avutil|swresample|swscale)'

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
needed "$render" | grep -Eq "$ffmpeg_libraries" && fail "the program needs $(needed "$render" | tr '\n' ' ')"
needed "$module" | grep -q libavcodec || fail "the module needs no libavcodec: $(needed "$module" | tr '\n' ' ')"

# What the dynamic loader maps, run by run; the video run shows that the check sees them.
python3 - <<'PY'
import struct, wave
with wave.open("song.wav", "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(struct.pack("<h", 0x3000) * 8000)
PY
printf '0.2\n1.5\n1.4\n1.0\n0.0\n0.3\n2\n' > settings.txt
while IFS='|' read -r maps args; do
  read -ra words <<< "$args"
  LD_DEBUG=files "$render" "${words[@]}" > /dev/null 2> loaded.txt || fail "$args exited $?"
  got=no
  grep -Eq "file=$ffmpeg_libraries" loaded.txt && got=yes
  [ "$got" = "$maps" ] || fail "$args: FFmpeg's libraries mapped: $got, expected $maps"
done <<RUNS
no|--help
no|--explain-settings settings.txt
no|--frames 1 --trace tune.jsonl --quiet
no|--frames 2 --gif tune.gif --quiet
yes|--frames 2 --video tune.mkv --quiet
yes|--audio song.wav --frames 2 --trace song.jsonl --quiet
RUNS

# Installed: the module under the program's prefix.
mkdir -p prefix/bin "prefix/bin/$from_bin"
cp "$render" prefix/bin/
cp "$module" "prefix/bin/$from_bin/"
prefix/bin/glowmote-render --audio song.wav --frames 2 --video installed.mp4 --quiet ||
  fail "the installed layout's video run exited $?"
[ -s installed.mp4 ] || fail "the installed layout wrote no video"
# --version: the program's, then the libraries' that its module runs on.
prefix/bin/glowmote-render --version > version.txt || fail "--version exited $?"
sed -n 1p version.txt | grep -Eqx 'glowmote-render [0-9]+\.[0-9]+\.[0-9]+' &&
  sed -n 2p version.txt | grep -Eq '^FFmpeg .*: libavformat [0-9]+\.[0-9]+\.[0-9]+, libavcodec ' ||
  fail "--version printed: $(cat version.txt)"

# The program alone, or beside something that is no module: the runs that need one fail with a
# line naming what was asked for and why, and write nothing; the others still work. A module in
# the current folder is never taken.
# A module cut short would be mapped and end the program by SIGBUS; a pipe in its place would
# hang the loader: both are looked at before they are opened.
mkdir alone broken cut piped
cp "$render" alone/
cp "$render" broken/
cp "$render" cut/
cp "$render" piped/
echo 'not a shared object' > broken/glowmote-render-ffmpeg.so
# Cut within its loadable segments (debugging sections after them are never mapped).
loaded_end=0
while read -r type offset _ _ size _; do
  [ "$type" = LOAD ] && [ $((offset + size)) -gt "$loaded_end" ] && loaded_end=$((offset + size))
done < <(readelf -lW "$module")
head -c $((loaded_end / 2)) "$module" > cut/glowmote-render-ffmpeg.so
mkfifo piped/glowmote-render-ffmpeg.so
cp "$module" .
for program in alone/glowmote-render broken/glowmote-render cut/glowmote-render \
               piped/glowmote-render; do
  while IFS='|' read -r code line args; do
    read -ra words <<< "$args"
    timeout 60 "$program" "${words[@]}" > /dev/null 2> error.txt
    status=$?
    [ "$status" -eq "$code" ] || fail "$program $args exited $status, expected $code"
    [ "$(wc -l < error.txt)" -eq 1 ] && grep -q "^glowmote-render: $line: .*glowmote-render-ffmpeg.so: " error.txt ||
      fail "$program $args said: $(cat error.txt)"
  done <<RUNS
2|--video is not available: FFmpeg's module cannot be loaded|--frames 2 --video missing.mp4
1|cannot read audio song.wav: FFmpeg's module cannot be loaded|--audio song.wav --trace missing.jsonl
RUNS
  ls missing.* > /dev/null 2>&1 && fail "$program wrote $(ls missing.*)"
  "$program" --frames 2 --trace alone.jsonl --quiet || fail "$program: the tune's run exited $?"
  "$program" --help > /dev/null || fail "$program --help exited $?"
  timeout 60 "$program" --version > version.txt || fail "$program --version exited $?"
  grep -q "^FFmpeg's module cannot be loaded: .*glowmote-render-ffmpeg.so: " version.txt ||
    fail "$program --version printed: $(cat version.txt)"
done
grep -q 'cut short' <(cut/glowmote-render --frames 1 --video x.mp4 2>&1) ||
  fail "the cut module's reason does not say so"
grep -q 'not a regular file' <(timeout 60 piped/glowmote-render --frames 1 --video x.mp4 2>&1) ||
  fail "the piped module's reason does not say so"
grep -q 'No such file' <(alone/glowmote-render --frames 1 --video x.mp4 2>&1) ||
  fail "the missing module's reason is not the loader's"

report_checks
